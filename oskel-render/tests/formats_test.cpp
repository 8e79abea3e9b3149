// A renderer's current target format: windows switch between a surface's
// sRGB format and its linear twin, and each format costs one pipeline.

#include "render_fixture.h"

namespace oskel {
namespace {

using kiv::gpu::TextureFormat;
using test::Frame;
using test::rect_record;

TEST(RendererFormats, SwitchingAndBackReusesTheCachedPipeline) {
  Frame frame(TextureFormat::Bgra8UnormSrgb);
  Renderer& r = *frame.renderer;
  const auto first = r.uber_pipeline_for(TextureFormat::Bgra8UnormSrgb);
  EXPECT_FALSE(r.linear_target());

  r.add_format(TextureFormat::Bgra8UnormSrgb);  // the same format: nothing changes
  EXPECT_EQ(r.uber_pipeline_for(TextureFormat::Bgra8UnormSrgb), first);

  r.add_format(TextureFormat::Bgra8Unorm);
  EXPECT_EQ(r.current_format(), TextureFormat::Bgra8Unorm);
  EXPECT_TRUE(r.linear_target());
  const auto linear = r.uber_pipeline_for(TextureFormat::Bgra8Unorm);
  EXPECT_NE(linear, first);
  // The earlier format stays drawable from the cache.
  EXPECT_EQ(r.uber_pipeline_for(TextureFormat::Bgra8UnormSrgb), first);

  r.add_format(TextureFormat::Bgra8UnormSrgb);
  EXPECT_EQ(r.current_format(), TextureFormat::Bgra8UnormSrgb);
  EXPECT_FALSE(r.linear_target());
  EXPECT_EQ(r.uber_pipeline_for(TextureFormat::Bgra8UnormSrgb), first);  // not made again
  EXPECT_EQ(r.uber_pipeline_for(TextureFormat::Bgra8Unorm), linear);
}

TEST(RendererFormats, DrawsIntoTheCurrentFormatAfterASwitch) {
  Frame frame(TextureFormat::Rgba8UnormSrgb);
  frame.renderer->add_format(TextureFormat::Rgba8Unorm);
  frame.format = TextureFormat::Rgba8Unorm;
  const Instance rect = rect_record(2, 2, 8, 8, {0, 1, 0, 1});
  const auto image = frame.draw(std::span(&rect, 1), 12, 12);
  EXPECT_EQ(image.at(6, 6).g, 255);
  EXPECT_EQ(image.at(0, 0).a, 0);
}

}  // namespace
}  // namespace oskel
