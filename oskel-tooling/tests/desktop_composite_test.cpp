/*
 * Tests the drawing of windows onto a backdrop, first as numbers and then as pixels. The first
 * test checks the uniform values that place a window and shape its shadow; the others run the real
 * composite on a software GPU. There a window slot is requested, its texture filled and its
 * uniform written before the draw list is encoded. The frame is then read back and sampled at
 * chosen points.
 */
#include "oskel-tooling/desktop_composite.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "oskel-app/gpu_context.h"
#include "oskel-render/gpu_choice.h"
#include "oskel-tooling/png_file.h"
#include "oskel-tooling/readback.h"
#include "testkit_software_gpu/software_gpu.h"

namespace oskel {
namespace {

namespace gpu = kiv::gpu;

TEST(DesktopComposite, ShadowReachAndStylesFollowTheScale) {
  EXPECT_EQ(shadow_reach(1), 11u);
  EXPECT_EQ(shadow_reach(2), 21u);
  // Origin, pad, offset and radius are in output pixels; width and height arrive as pixels
  // already. The mask has one texel per 4 pixels, so 200 by 100 needs 50 by 25 plus the reach of
  // 21 on both sides, and the pad is 21 * 4 = 84 pixels.
  const WindowUniform key = window_uniform({{10.25f, 3}, 200, 100, 10, true}, 800, 600, 2);
  EXPECT_EQ(key.origin, (std::array<float, 2>{21, 6}));  // 20.5 rounds away from zero
  EXPECT_EQ(key.pad, 84);
  EXPECT_EQ(key.shadow_offset, (std::array<float, 2>{0, 28}));
  EXPECT_EQ(key.sigma, 7);
  EXPECT_EQ(key.opacity, 0.5f);
  EXPECT_EQ(key.radius, 20);
  EXPECT_EQ(key.mask_size, (std::array<float, 2>{50 + 42, 25 + 42}));
  // A window that is not key gets a tighter, lighter shadow, but its mask keeps the full reach of
  // 11 at scale 1: 201 / 4 rounds up to 51, plus 22.
  const WindowUniform other = window_uniform({{0, 0}, 201, 100, 0, false}, 800, 600, 1);
  EXPECT_EQ(other.shadow_offset, (std::array<float, 2>{0, 5}));
  EXPECT_EQ(other.sigma, 1.5f);
  EXPECT_EQ(other.opacity, 0.32f);
  EXPECT_EQ(other.mask_size[0], 51 + 22) << "a partial block still takes a texel";
}

// Holds a device on the software GPU. A failed assertion in SetUp keeps the test body from running
// with a null device.
class DesktopCompositeGpu : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the instance is created, so that the choice is in place when the GPU is picked.
    kiv::testkit::use_software_gpu();
    auto instance = make_gpu_instance();
    ASSERT_TRUE(instance) << instance.error().message;
    m_instance = *instance;
    auto choice = choose_gpu(*m_instance, nullptr, {}, false);
    ASSERT_TRUE(choice) << choice.error().message;
    device = choice->device;
  }

  // One frame of the composite, read back as RGBA.
  std::vector<std::uint8_t> draw(DesktopComposite& composite, std::uint32_t w, std::uint32_t h,
                                 const std::vector<CompositeDraw>& draws) {
    // CopySrc is needed because the readback copies out of this texture after it was rendered to.
    auto output =
        device->create_texture({"output", w, h, 1, gpu::TextureFormat::Rgba8UnormSrgb,
                                gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    Readback readback(device, w, h);
    auto encoder = device->create_command_encoder("frame");
    composite.encode(*encoder, output->create_view(), draws);
    // The copy is recorded behind the composite in the same encoder, so it sees the finished
    // frame. The readback is told of the submission before it is asked for its frames, and at(0)
    // throws if none arrived.
    readback.copy_frame(*encoder, output, {});
    device->queue().submit(encoder->finish());
    readback.submitted();
    auto frames = readback.finish();
    return frames.at(0).pixels;
  }

  void fill(const DesktopWindowGpu& g, std::array<std::uint8_t, 4> rgba) {
    std::vector<std::uint8_t> pixels;
    for (std::uint32_t i = 0; i < g.width * g.height; ++i)
      pixels.insert(pixels.end(), rgba.begin(), rgba.end());
    // Tightly packed rows: width * 4 bytes each, covering the whole window texture.
    device->queue().write_texture({g.texture, 0, 0, 0}, std::as_bytes(std::span(pixels)),
                                  g.width * 4, g.width, g.height);
  }

  std::shared_ptr<gpu::Instance> m_instance;
  std::shared_ptr<gpu::Device> device;
};

std::array<int, 4> at(const std::vector<std::uint8_t>& p, std::uint32_t w, int x, int y) {
  const std::size_t i = (std::size_t(y) * w + x) * 4;
  return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

TEST_F(DesktopCompositeGpu, WindowsSitOnTheBackdropWithCornersAndShadows) {
  constexpr std::uint32_t W = 160, H = 120;
  Rgba8 backdrop{W, H, {}};
  for (std::uint32_t i = 0; i < W * H; ++i)
    backdrop.pixels.insert(backdrop.pixels.end(), {200, 200, 200, 255});
  DesktopComposite composite(device, backdrop);

  // Scale 1: a red key window with round corners and a blue one without a
  // shadow, partly over it.
  const float scale = 1;
  DesktopWindowGpu& red = composite.window(0, 60, 40, scale);
  fill(red, {255, 0, 0, 255});
  // The red window covers x 20 to 80 and y 20 to 60; the blue one covers x 100 to 130 and y 10 to
  // 40.
  composite.write_uniform(0, window_uniform({{20, 20}, 60, 40, 12, true}, W, H, scale));
  DesktopWindowGpu& blue = composite.window(1, 30, 30, scale);
  fill(blue, {0, 0, 255, 255});
  composite.write_uniform(1, window_uniform({{100, 10}, 30, 30, 0, false}, W, H, scale));

  // The flag beside the index turns the shadow on. The blue uniform still describes a shadow, as
  // the numbers for a non-key window above show, so it is this false that leaves it out.
  const auto pixels = draw(composite, W, H, {{0, true}, {1, false}});
  // With KIV_KEEP_PNG naming a folder, the frame is also saved for a look by eye. A failed save is
  // ignored and does not affect the test.
  if (const char* keep = std::getenv("KIV_KEEP_PNG"))
    (void)write_png_file(std::filesystem::path(keep) / "desktop_composite.png", W, H, pixels);

  EXPECT_EQ(at(pixels, W, 50, 40), (std::array<int, 4>{255, 0, 0, 255})) << "window inside";
  EXPECT_EQ(at(pixels, W, 115, 25), (std::array<int, 4>{0, 0, 255, 255})) << "square window";
  EXPECT_EQ(at(pixels, W, 100, 10), (std::array<int, 4>{0, 0, 255, 255})) << "square corner";
  EXPECT_EQ(at(pixels, W, 5, 115), (std::array<int, 4>{200, 200, 200, 255})) << "far backdrop";
  // The rounded corner shows what is behind it, not the window.
  const auto corner = at(pixels, W, 20, 20);
  // The pixel lies about 16 from the corner circle's centre at (32, 32), beyond the radius of 12.
  // The grey backdrop may be darkened by the shadow there, but its channels stay equal.
  EXPECT_LT(corner[0], 220);
  EXPECT_EQ(corner[0], corner[1]) << "no red in the cut corner";
  // Below the key window its shadow darkens the backdrop, fading with distance.
  const auto near = at(pixels, W, 50, 62);
  const auto far = at(pixels, W, 50, 90);
  EXPECT_LT(near[0], 170);
  EXPECT_LT(near[0], far[0]);
  EXPECT_EQ(near[3], 255);
  // No shadow under the blue window: the backdrop just below it is untouched.
  EXPECT_EQ(at(pixels, W, 115, 42), (std::array<int, 4>{200, 200, 200, 255}));
}

TEST_F(DesktopCompositeGpu, WindowTexturesAreKeptUntilTheirSizeChanges) {
  DesktopComposite composite(device, Rgba8{4, 4, std::vector<std::uint8_t>(64, 255)});
  // Asking again for the same slot at the same size must return the same texture; one more pixel
  // of width must replace it.
  const auto first = composite.window(0, 10, 10, 1).texture;
  EXPECT_EQ(composite.window(0, 10, 10, 1).texture, first);
  EXPECT_NE(composite.window(0, 11, 10, 1).texture, first);
}

}  // namespace
}  // namespace oskel
