/*
 * Follows video frames from submission to drawn pixels and back to their timing records.
 * submit_video_frame checks a frame and leaves it in a NativeSurfaceShared, upload_native_surfaces
 * hands the placed surfaces to the renderer, and the draw paints them between the instance records
 * by index. Counts and the newest record are then read from the shared surface under its mutex,
 * once completion has been waited for. Placement arithmetic, tick conversion and the timestamp
 * pool are tested without drawing.
 */
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "oskel-render/native_surface.h"
#include "render_fixture.h"

namespace oskel {
namespace {

TEST(VideoFrames, SubmitRefusesBadFrames) {
  NativeSurfaceShared s;
  const struct {
    std::uint32_t w, h;
    FrameEncoding e;
    std::size_t p0, p1;
    const char* error;
  } cases[] = {
      {1921, 1080, FrameEncoding::nv12_video, 1921 * 1080, 1921 * 540,
       "NV12 requires even dimensions"},
      {0, 10, FrameEncoding::bgra, 0, 0, "video size must be 1..16384"},
      {16385, 10, FrameEncoding::bgra, 16385 * 40, 0, "video size must be 1..16384"},
      {4, 4, FrameEncoding::bgra, 63, 0, "video plane length does not match dimensions"},
  };
  // Each row breaks one rule only: the planes of the odd 1921 width match its size, 16385 is one
  // past the limit, and 63 is one byte short of 4 * 4 * 4.
  for (const auto& c : cases) {
    auto r = submit_video_frame(s, std::vector<std::uint8_t>(c.p0), std::vector<std::uint8_t>(c.p1),
                                c.w, c.h, c.e, 0, 0, 1);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().message, c.error);
  }
  EXPECT_EQ(s.pending, nullptr);
  int wakes = 0;
  // Installed after the refusals, so the count covers the accepted frame alone.
  s.waker = [&] { ++wakes; };
  ASSERT_TRUE(submit_video_frame(s, std::vector<std::uint8_t>(1920 * 1080),
                                 std::vector<std::uint8_t>(1920 * 540), 1920, 1080,
                                 FrameEncoding::nv12_video, 1, 1, 7));
  EXPECT_EQ(wakes, 1);
}

TEST(VideoFrames, FitCoverAndNaturalSize) {
  VideoFrame frame;
  frame.width = 1280;
  frame.height = 720;
  SurfacePlacement p;
  p.rect = {0, 0, 640, 640};
  // Fit takes the smaller scale, min(640 / 1280, 640 / 720) = 0.5, which gives 640 by 360; the 280
  // rows left over are split evenly, so y starts at 140.
  SurfaceUniforms fit = surface_uniforms(p, frame, false, false, 800, 800);
  EXPECT_FLOAT_EQ(fit.image[2], 640);
  EXPECT_FLOAT_EQ(fit.image[3], 360);
  EXPECT_FLOAT_EQ(fit.image[1], 140);
  p.cover = 1;
  // Cover takes the larger scale, 640 / 720 = 0.889: the width becomes 1137.8, and centring the
  // overhang of 497.8 puts x at -248.9.
  SurfaceUniforms cover = surface_uniforms(p, frame, false, false, 800, 800);
  EXPECT_NEAR(cover.image[2], 1137.8f, 0.1f);
  EXPECT_NEAR(cover.image[0], -248.9f, 0.1f);
  p.cover = 0;
  p.natural_size = 1;
  p.rect.x = 10.4f;
  // With alignment 0 the image starts at the rect's left edge, snapped to a whole pixel: 10.4
  // gives 10, 10.5 gives 11.
  p.align_x = 0;
  SurfaceUniforms natural = surface_uniforms(p, frame, false, false, 800, 800);
  EXPECT_EQ(natural.image[0], 10);
  EXPECT_EQ(natural.sampling[0], 1);
  p.rect.x = 10.5f;
  EXPECT_EQ(surface_uniforms(p, frame, false, false, 800, 800).image[0], 11);
  frame.width = 1080;
  frame.height = 1920;
  // A quarter turn swaps width and height before fitting, so this 1080 by 1920 frame fills a 1920
  // by 1080 rect exactly; unswapped it would be only 607.5 wide.
  frame.orientation = {0, 1, -1, 0};
  p = SurfacePlacement{};
  p.rect = {0, 0, 1920, 1080};
  SurfaceUniforms turned = surface_uniforms(p, frame, false, true, 1920, 1080);
  EXPECT_FLOAT_EQ(turned.image[2], 1920);
  EXPECT_FLOAT_EQ(turned.image[3], 1080);
  EXPECT_EQ(turned.color[2], 2);  // srgb_blend output leaves values unconverted
}

TEST(VideoPlanes, Nv12AndBgraFramesAreDrawnBetweenRecords) {
  test::Frame frame;
  auto nv12 = std::make_shared<NativeSurfaceShared>();
  // Full-range grey: Y = 128, chroma neutral, sRGB curve.
  ASSERT_TRUE(submit_video_frame(*nv12, std::vector<std::uint8_t>(16 * 16, 128),
                                 std::vector<std::uint8_t>(16 * 8, 128), 16, 16,
                                 FrameEncoding::nv12_full, 0, 0, 42));
  auto bgra = std::make_shared<NativeSurfaceShared>();
  std::vector<std::uint8_t> red(8 * 8 * 4);
  // Bytes run blue, green, red, alpha, so setting offsets 2 and 3 makes opaque red.
  for (std::size_t i = 0; i < red.size(); i += 4) {
    red[i + 2] = 255;
    red[i + 3] = 255;
  }
  ASSERT_TRUE(submit_video_frame(*bgra, red, {}, 8, 8, FrameEncoding::bgra, 0, 0, 43));
  PaintList list;
  list.instances.push_back(test::rect_record(0, 0, 40, 20, {0, 0, 1, 1}));
  SurfacePlacement a;
  a.rect = {0, 0, 16, 16};
  a.clip = kUnboundedClip;
  a.surface = nv12;
  a.index = 1;  // after the blue background
  SurfacePlacement b = a;
  b.rect = {20, 0, 16, 16};
  b.surface = bgra;
  list.surfaces = {a, b};
  frame.renderer->upload_native_surfaces(list.surfaces, 40, 20);
  const auto image = frame.draw(list.instances, 40, 20);
  // The readback holds linear values: 128 / 255 goes through the sRGB curve to about 0.216, so the
  // expected grey is 55, not 128.
  const int grey =
      static_cast<int>(std::lround(255 * std::pow((128 / 255.0 + 0.055) / 1.055, 2.4)));
  EXPECT_NEAR(image.at(8, 8).r, grey, 2);
  EXPECT_NEAR(image.at(8, 8).g, grey, 2);
  EXPECT_EQ(image.at(8, 8).b, image.at(8, 8).r);  // the blue beneath is covered
  // The second surface spans x 20 to 36, so (28, 8) is inside it, while (38, 18) lies outside both
  // surfaces.
  EXPECT_EQ(image.at(28, 8).r, 255);
  EXPECT_EQ(image.at(28, 8).b, 0);
  EXPECT_EQ(image.at(38, 18).b, 255);  // the background itself

  // Completion: one record at submit, one when the GPU finished.
  frame.gpu.device->poll(true);
  // Waits at most about ten seconds. The lock ends with the inner block, before the sleep, so that
  // the completion side can take the mutex.
  for (int i = 0; i < 2000; ++i) {
    {
      std::lock_guard lock(bgra->mutex);
      if (bgra->completed_count == 1 && bgra->newest && bgra->newest->gpu_end) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::lock_guard lock(bgra->mutex);
  EXPECT_EQ(bgra->submitted_count, 1u);
  EXPECT_EQ(bgra->completed_count, 1u);
  ASSERT_TRUE(bgra->newest);
  EXPECT_EQ(bgra->newest->value, 43u);
  if (frame.gpu.device->features().timestamp_query) {
    ASSERT_TRUE(bgra->newest->gpu_begin);
    EXPECT_GE(*bgra->newest->gpu_end, *bgra->newest->gpu_begin);
  }
}

TEST(VideoTimestamps, TicksBecomeSecondsUnlessImplausible) {
  struct Case {
    std::uint64_t begin, end;
    std::optional<std::pair<double, double>> seconds;
  };
  // At 1e-9 seconds per tick, 1'000'000 becomes 0.001. A begin of 0 and an empty span are
  // accepted, but an end of 0 gives no times even when begin is 0 too.
  const Case cases[] = {
      {1'000'000, 3'500'000, std::pair{0.001, 0.0035}},
      {0, 7, std::pair{0.0, 7e-9}},
      {7, 7, std::pair{7e-9, 7e-9}},
      {5, 0, std::nullopt},  // end 0
      {0, 0, std::nullopt},
      {9, 8, std::nullopt},  // end before begin
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.begin << " .. " << c.end);
    const auto got = video_gpu_times(c.begin, c.end, 1e-9);
    ASSERT_EQ(got.has_value(), c.seconds.has_value());
    // Past the assert both optionals agree, so c.seconds holds a value whenever got does.
    if (!got) continue;
    EXPECT_DOUBLE_EQ(got->first, c.seconds->first);
    EXPECT_DOUBLE_EQ(got->second, c.seconds->second);
  }
}

TEST(VideoTimestamps, EightFramesAreTimedAtOnceAndABaseComesBackWithItsLastHolder) {
  auto pool = std::make_shared<TimestampPool>();
  std::vector<std::shared_ptr<HeldPair>> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(take_timestamp_pair(pool));
    ASSERT_TRUE(held.back());
    // A pair takes two slots, so the bases run 0, 2, 4 up to 14.
    EXPECT_EQ(held.back()->base, 2u * i);
  }
  EXPECT_FALSE(take_timestamp_pair(pool));  // the ninth frame is not timed
  auto callback_copy = held[0];
  held[0].reset();
  EXPECT_FALSE(take_timestamp_pair(pool));  // still held by the frame's callbacks
  callback_copy.reset();
  // The other seven pairs are still held, so the one handed out can only be the returned base 0.
  const auto again = take_timestamp_pair(pool);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->base, 0u);
}

// A surface with a fresh frame each time, drawn `frames` times; each frame is
// awaited until its completion record arrived.
void draw_video_frames(test::Frame& frame, NativeSurfaceShared& surface,
                       const std::vector<Instance>& list, const SurfacePlacement& placement,
                       int frames) {
  for (int i = 0; i < frames; ++i) {
    // A failed ASSERT here leaves this helper only; the calling test carries on with its own
    // checks.
    ASSERT_TRUE(submit_video_frame(surface, std::vector<std::uint8_t>(8 * 8 * 4, 255), {}, 8, 8,
                                   FrameEncoding::bgra, 0, 0, 100 + i));
    frame.renderer->upload_native_surfaces(std::span(&placement, 1), 16, 16);
    frame.draw(list, 16, 16);
    frame.gpu.device->poll(true);
    for (int wait = 0; wait < 2000; ++wait) {
      {
        std::lock_guard lock(surface.mutex);
        // Matching counts are not enough, as the newest record must be completed too. A surface
        // that was never drawn has 0 == 0 and no record, so it passes at the first look.
        if (surface.completed_count == surface.submitted_count &&
            (!surface.newest || surface.newest->completed))
          break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
}

// The surface drawn 8 by 8 at the origin, after instance `index` of its list.
SurfacePlacement placed_at_origin(std::shared_ptr<NativeSurfaceShared> surface, uint32_t index) {
  SurfacePlacement p;
  p.rect = {0, 0, 8, 8};
  p.clip = kUnboundedClip;
  p.surface = std::move(surface);
  p.index = index;
  return p;
}

TEST(VideoCompletion, EveryDrawnFrameIsCountedTwiceAndTimedWhileOthersComplete) {
  test::Frame frame;
  auto surface = std::make_shared<NativeSurfaceShared>();
  const SurfacePlacement p = placed_at_origin(surface, 0);
  const std::vector<Instance> list{test::rect_record(8, 8, 8, 8, {0, 0, 1, 1})};
  // More frames than there are timestamp pairs: each pair must come back.
  draw_video_frames(frame, *surface, list, p, 10);
  std::lock_guard lock(surface->mutex);
  EXPECT_EQ(surface->submitted_count, 10u);
  EXPECT_EQ(surface->completed_count, 10u);
  ASSERT_TRUE(surface->newest);
  // Values start at 100, so the tenth frame carries 109.
  EXPECT_EQ(surface->newest->value, 109u);
  ASSERT_TRUE(surface->newest->completed);
  EXPECT_GE(*surface->newest->completed, surface->newest->submitted);
  if (frame.gpu.device->features().timestamp_query) {
    ASSERT_TRUE(surface->newest->gpu_begin);
    ASSERT_TRUE(surface->newest->gpu_end);
    EXPECT_GE(*surface->newest->gpu_end, *surface->newest->gpu_begin);
  }
}

TEST(VideoCompletion, ASurfaceSkippedWithItsScopeGetsNoRecord) {
  test::Frame frame;
  auto surface = std::make_shared<NativeSurfaceShared>();
  const SurfacePlacement p = placed_at_origin(surface, 1);  // inside a group at opacity 0
  // One record precedes the surface, so index 1 puts it between the group's opening and its scope
  // end, and skipping the group skips it too.
  const std::vector<Instance> list{Instance::layer_composite({0, 0, 16, 16}, 0.0f, false),
                                   Instance::scope_end()};
  draw_video_frames(frame, *surface, list, p, 1);
  frame.gpu.device->poll(true);
  std::lock_guard lock(surface->mutex);
  // The count follows frames that were drawn, not calls to submit_video_frame: that call
  // succeeded, yet this stays 0.
  EXPECT_EQ(surface->submitted_count, 0u);
  EXPECT_EQ(surface->completed_count, 0u);
  EXPECT_FALSE(surface->newest);
}

}  // namespace
}  // namespace oskel
