// The drag picture: its pixel bounds, straight alpha, and the same PNG
// from RGBA and BGRA surfaces, rendered by lavapipe.

#include "oskel-app/drag_image.h"

#include <gtest/gtest.h>

#include "oskel-image/decode.h"
#include "window_test_support.h"

namespace oskel {
namespace {

namespace gpu = kiv::gpu;

// The wanted values are x, y, width and height in surface pixels: the rectangle times the scale,
// its start rounded down and its end rounded up. 10.2 to 10.6 becomes 10 to 11, one pixel wide,
// and -10 to 20 is cut to 0 to 20. An empty rectangle gives nothing, not a picture of size zero.
TEST(DragImage, BoundsWidenToWholePixelsAndAreCutToTheSurface) {
  struct Case {
    std::array<float, 4> rect;
    float scale;
    std::optional<std::array<uint32_t, 4>> want;
  };
  const Case cases[] = {
      {{10.2f, 5.5f, 0.4f, 0.4f}, 1, std::array<uint32_t, 4>{10, 5, 1, 1}},
      {{10, 5, 20, 10}, 2, std::array<uint32_t, 4>{20, 10, 40, 20}},
      {{-10, 90, 30, 30}, 1, std::array<uint32_t, 4>{0, 90, 20, 10}},  // partly outside
      {{200, 10, 30, 30}, 1, std::nullopt},                            // wholly outside
      {{10, 10, 0, 0}, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drag_image_bounds(c.rect, c.scale, 100, 100), c.want) << c.rect[0];
  }
}

TEST(DragImage, PixelsBecomeStraightAlphaAndBgraIsSwapped) {
  std::vector<uint8_t> px{10, 20, 30, 255, 50, 0, 0, 128, 7, 8, 9, 0};
  drag_image_pixels(px, true);
  // Colours are divided by alpha after the swap: 50 at alpha 128 becomes 50 * 255 / 128, rounded
  // to 100. A pixel with alpha 0 is only swapped, since there is nothing to divide by.
  EXPECT_EQ(px, (std::vector<uint8_t>{30, 20, 10, 255, 0, 0, 100, 128, 9, 8, 7, 0}));
}

// Draws a fixed scene on a 100 by 80 surface of the given format, cuts the picture out and returns
// it decoded from its PNG, or nothing if the capture gave none.
std::optional<RgbaImage> capture(gpu::TextureFormat format) {
  auto instance = gpu::Instance::create({.validation = true});
  EXPECT_TRUE(instance);
  auto adapter = (*instance)->request_adapter(gpu::PowerPreference::LowPower);
  EXPECT_TRUE(adapter);
  auto device = *(*adapter)->request_device({"drag", {}, {}});
  auto renderer = Renderer::create(device, format, false);
  PaintList list;
  list.instances.push_back(
      Instance::rounded_rect({20, 20, 40, 30}, {0, 0, 0, 0}, {0.8f, 0.2f, 0.1f, 1}));
  list.instances.push_back(
      Instance::rounded_rect({30, 30, 10, 10}, {0, 0, 0, 0}, {0.0f, 0.25f, 0.0f, 0.5f}));
  // The capture call is handed no instances, so the scene has to be drawn first.
  renderer->render_layers({}, list.instances, 100, 80);
  auto image =
      capture_drag_image(*renderer, *device, format, 100, 80, {0, 0, 0, 0}, 2, {10, 10, 20, 15});
  // Other surface formats give no picture.
  EXPECT_FALSE(capture_drag_image(*renderer, *device, gpu::TextureFormat::Rgba16Float, 100, 80,
                                  {0, 0, 0, 0}, 2, {10, 10, 20, 15}));
  EXPECT_EQ((*instance)->validation_messages(), 0u);
  if (!image) return std::nullopt;
  // Size and position stay in unscaled units, while the PNG holds 40 by 30 pixels at scale 2.
  EXPECT_EQ(image->width, 20);
  EXPECT_EQ(image->x, 10);
  auto decoded = decode_raster(image->png);
  EXPECT_TRUE(decoded);
  return decoded ? std::optional<RgbaImage>(std::move(*decoded)) : std::nullopt;
}

TEST(DragImage, RgbaAndBgraSurfacesGiveTheSamePicture) {
  test::use_software_gpu();
  const auto rgba = capture(gpu::TextureFormat::Rgba8Unorm);
  const auto bgra = capture(gpu::TextureFormat::Bgra8Unorm);
  ASSERT_TRUE(rgba && bgra);
  EXPECT_EQ(rgba->width, 40u);
  EXPECT_EQ(rgba->height, 30u);
  EXPECT_EQ(rgba->bytes, bgra->bytes);
  test::write_png("oskel_app_drag_image.png", rgba->width, rgba->height, rgba->bytes);
  // The red rectangle fills the picture; the half-transparent square sits on it.
  const size_t red = (size_t{25} * 40 + 35) * 4;
  EXPECT_GT(rgba->bytes[red], 150);
  EXPECT_EQ(rgba->bytes[red + 3], 255);
  const size_t blended = (size_t{15} * 40 + 15) * 4;
  EXPECT_LT(rgba->bytes[blended], rgba->bytes[red]);
}

}  // namespace
}  // namespace oskel
