// Cursors: only changes reach the window, leaving resets to the arrow once,
// image cursors are checked, scaled and cached.

#include "oskel-app/cursor_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "oskel-render/clipboard_snapshot.h"

namespace oskel {
namespace {

namespace win = kiv::window;

struct RecordingTarget final : CursorTarget {
  std::vector<std::string> calls;
  bool open = true;
  bool refuse_images = false;
  bool window_open() const override { return open; }
  void set_named(win::CursorIcon icon) override {
    calls.push_back("named " + std::to_string(static_cast<int>(icon)));
  }
  kiv::Result<void> set_image(const win::CustomCursor& image) override {
    calls.push_back("image " + std::to_string(image.width) + "x" + std::to_string(image.height));
    if (refuse_images) return kiv::fail(kiv::ErrorKind::unsupported, "no custom cursors here");
    return {};
  }
};

CursorImageKey png(uint32_t width, uint32_t height, float hx = 0, float hy = 0) {
  ClipboardPixels pixels{width, height, std::vector<uint8_t>(size_t{width} * height * 4, 200)};
  auto bytes = encode_png(pixels);
  EXPECT_TRUE(bytes);
  return {std::make_shared<const std::vector<uint8_t>>(std::move(*bytes)), hx, hy};
}

TEST(WindowCursor, OnlyChangesAreAppliedAndLeavingResetsOnce) {
  WindowCursorState state = default_cursor_image();
  auto shared = std::make_shared<RecordingTarget>();
  RecordingTarget& target = *shared;
  CursorImageCache cache;
  PendingImageCursors pending;
  const auto set = [&](CursorKind kind, bool inside) {
    set_window_cursor(state, shared, cache, pending, Cursor{kind, {}}, inside, 1);
  };
  set(CursorKind::Text, true);
  set(CursorKind::Text, true);  // the same again: nothing
  set(CursorKind::Pointer, true);
  set(CursorKind::Pointer, false);  // left: the arrow once
  set(CursorKind::Pointer, false);
  set(CursorKind::Pointer, true);  // back over the same element: applied again
  set(CursorKind::Hidden, true);
  const auto text = std::to_string(static_cast<int>(win::CursorIcon::text));
  const auto pointer = std::to_string(static_cast<int>(win::CursorIcon::pointer));
  EXPECT_EQ(target.calls, (std::vector<std::string>{"named " + text, "named " + pointer, "named 0",
                                                    "named " + pointer, "image 1x1"}));
}

TEST(CursorImages, LimitsScaleAndHotspot) {
  struct Case {
    uint32_t width, height;
    float scale, hx, hy;
    uint32_t want_w, want_h, want_hx, want_hy;
  };
  const Case cases[] = {
      {256, 256, 2, 0, 0, 256, 256, 0, 0},  // the largest accepted, own pixels at scale 2
      {1, 1, 0.5f, 0, 0, 1, 1, 0, 0},       // rounds to 0, raised to 1
      {16, 16, 0, 3, 3, 16, 16, 6, 6},      // scale 0 counts as 2
      {16, 16, NAN, 1, 1, 16, 16, 2, 2},    // so does NaN
      {16, 16, 1, 40, 2, 8, 8, 7, 2},       // half size; hotspot clamped to the last column
      {16, 8, 3, 0, 0, 24, 12, 0, 0},
  };
  for (const Case& c : cases) {
    auto made = make_cursor_image(png(c.width, c.height, c.hx, c.hy), c.scale);
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_EQ(made->width, c.want_w) << c.width << " at " << c.scale;
    EXPECT_EQ(made->height, c.want_h);
    EXPECT_EQ(made->hotspot_x, c.want_hx);
    EXPECT_EQ(made->hotspot_y, c.want_hy);
    EXPECT_EQ(made->rgba.size(), size_t{c.want_w} * c.want_h * 4);
    EXPECT_EQ(made->rgba[0], 200);  // an even colour stays that colour when resampled
  }
  const auto wide = make_cursor_image(png(257, 10), 2);
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error().message, "257\u00d710 px is over the 256 px limit");
  EXPECT_FALSE(make_cursor_image({std::make_shared<const std::vector<uint8_t>>(3, 1)}, 1));
}

TEST(CursorImages, AFailedImageShowsTheArrowAndIsNotTriedAgain) {
  WindowCursorState state = default_cursor_image();
  auto shared = std::make_shared<RecordingTarget>();
  RecordingTarget& target = *shared;
  CursorImageCache cache;
  PendingImageCursors pending;
  Cursor broken{CursorKind::Image, {std::make_shared<const std::vector<uint8_t>>(5, 7)}};
  ::testing::internal::CaptureStderr();
  set_window_cursor(state, shared, cache, pending, broken, true, 1);
  EXPECT_TRUE(target.calls.empty());  // made in the loop's idle step, not now
  apply_pending_image_cursors(cache, pending);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed.rfind("oskel: cursor image (5 bytes) shows the arrow instead: ", 0), 0u)
      << printed;
  EXPECT_EQ(target.calls, std::vector<std::string>{"named 0"});
  ASSERT_TRUE(cache.take(broken.image, 1));
  EXPECT_FALSE(*cache.take(broken.image, 1));
}

// The windowing layer refusing the made image counts as a failed image.
TEST(CursorImages, AnImageTheWindowRefusesShowsTheArrowAndIsNotTriedAgain) {
  WindowCursorState state = default_cursor_image();
  auto target = std::make_shared<RecordingTarget>();
  target->refuse_images = true;
  CursorImageCache cache;
  PendingImageCursors pending;
  const Cursor image{CursorKind::Image, png(8, 8)};
  ::testing::internal::CaptureStderr();
  set_window_cursor(state, target, cache, pending, image, true, 2);
  apply_pending_image_cursors(cache, pending);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(printed, "oskel: cursor image (" + std::to_string(image.image.bytes->size()) +
                         " bytes) shows the arrow instead: no custom cursors here\n");
  EXPECT_EQ(target->calls, (std::vector<std::string>{"image 8x8", "named 0"}));
  ASSERT_TRUE(cache.take(image.image, 2));
  EXPECT_FALSE(*cache.take(image.image, 2));
  // Asked again after leaving and coming back: the arrow straight from the cache.
  set_window_cursor(state, target, cache, pending, image, false, 2);
  set_window_cursor(state, target, cache, pending, image, true, 2);
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(target->calls.back(), "named 0");
  EXPECT_EQ(std::count(target->calls.begin(), target->calls.end(), "image 8x8"), 1);
}

TEST(CursorImages, AnImageCursorWaitsForTheIdleStepAndANewerChoiceReplacesIt) {
  CursorImageCache cache;
  PendingImageCursors pending;
  const Cursor arrow_image{CursorKind::Image, png(8, 8)};

  // Made once at the idle step, then served from the cache at once.
  WindowCursorState state = default_cursor_image();
  auto target = std::make_shared<RecordingTarget>();
  set_window_cursor(state, target, cache, pending, arrow_image, true, 2);
  EXPECT_TRUE(target->calls.empty());
  ASSERT_EQ(pending.size(), 1u);
  apply_pending_image_cursors(cache, pending);
  EXPECT_EQ(target->calls, std::vector<std::string>{"image 8x8"});
  EXPECT_TRUE(pending.empty());
  set_window_cursor(state, target, cache, pending, Cursor{CursorKind::Text, {}}, true, 2);
  set_window_cursor(state, target, cache, pending, arrow_image, true, 2);
  EXPECT_EQ(target->calls.back(), "image 8x8");
  EXPECT_TRUE(pending.empty());

  // A pointer cursor chosen before the loop went idle wins: the image never shows.
  WindowCursorState other_state = default_cursor_image();
  auto other = std::make_shared<RecordingTarget>();
  const Cursor new_image{CursorKind::Image, png(4, 4)};
  set_window_cursor(other_state, other, cache, pending, new_image, true, 2);
  set_window_cursor(other_state, other, cache, pending, Cursor{CursorKind::Pointer, {}}, true, 2);
  apply_pending_image_cursors(cache, pending);
  EXPECT_EQ(other->calls.size(), 1u);
  EXPECT_EQ(other->calls[0].rfind("named ", 0), 0u);

  // A window closed before the idle step gets nothing, and nothing is made for it.
  WindowCursorState closed_state = default_cursor_image();
  auto closed = std::make_shared<RecordingTarget>();
  set_window_cursor(closed_state, closed, cache, pending, new_image, true, 2);
  closed->open = false;
  const std::size_t cached = cache.size();
  apply_pending_image_cursors(cache, pending);
  EXPECT_TRUE(closed->calls.empty());
  EXPECT_EQ(cache.size(), cached);
}

TEST(CursorImages, TheCacheKeepsThirtyTwoEntriesEvictingTheLeastRecentlyUsed) {
  CursorImageCache cache;
  std::vector<CursorImageKey> keys;
  for (uint32_t i = 0; i < 33; ++i) keys.push_back(png(1 + i % 4, 1 + i / 4));
  for (uint32_t i = 0; i < 32; ++i) cache.add(keys[i], 1, make_cursor_image(keys[i], 1));
  EXPECT_TRUE(cache.take(keys[0], 1));  // now the most recently used
  cache.add(keys[32], 1, make_cursor_image(keys[32], 1));
  EXPECT_EQ(cache.size(), 32u);
  EXPECT_TRUE(cache.take(keys[0], 1));
  EXPECT_FALSE(cache.take(keys[1], 1));
  // One image at two scales is two entries.
  EXPECT_FALSE(cache.take(keys[2], 2));
  // Keys compare bytes by content.
  CursorImageKey copy{std::make_shared<const std::vector<uint8_t>>(*keys[3].bytes)};
  EXPECT_TRUE(cache.take(copy, 1));
}

// A cursor call that reached the UI thread's cursor state again while it was
// lent out would change the cache or the waiting list under its own feet.
TEST(CursorImages, TheThreadsCursorStateIsLentToOneCallerAtATime) {
  {
    auto cache = borrow_ui_thread_cursor_cache();
    auto pending = borrow_ui_thread_pending_cursors();
    EXPECT_EQ(pending->size(), 0u);
    EXPECT_EQ(cache->size(), 0u);
  }
  // Given back: the next caller may borrow again.
  { auto again = borrow_ui_thread_cursor_cache(); }
  EXPECT_DEATH(
      {
        auto cache = borrow_ui_thread_cursor_cache();
        auto inner = borrow_ui_thread_cursor_cache();
      },
      "oskel: the cursor image cache already borrowed");
  EXPECT_DEATH(
      {
        auto pending = borrow_ui_thread_pending_cursors();
        auto inner = borrow_ui_thread_pending_cursors();
      },
      "oskel: the pending image cursors already borrowed");
}

}  // namespace
}  // namespace oskel
