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
  const auto first = r.main_pipeline;
  EXPECT_FALSE(r.linear_target);

  renderer_add_format(r, TextureFormat::Bgra8UnormSrgb);
  EXPECT_EQ(r.main_pipeline, first);
  EXPECT_TRUE(r.added_pipelines.empty());

  renderer_add_format(r, TextureFormat::Bgra8Unorm);
  EXPECT_EQ(r.format, TextureFormat::Bgra8Unorm);
  EXPECT_TRUE(r.linear_target);
  const auto linear = r.main_pipeline;
  EXPECT_NE(linear, first);

  renderer_add_format(r, TextureFormat::Bgra8UnormSrgb);
  EXPECT_EQ(r.main_pipeline, first);  // taken back from the cache, not made again
  EXPECT_FALSE(r.linear_target);
  ASSERT_EQ(r.added_pipelines.size(), 1u);
  EXPECT_EQ(r.added_pipelines[0].first, TextureFormat::Bgra8Unorm);
  EXPECT_EQ(r.added_pipelines[0].second, linear);
}

TEST(RendererFormats, DrawsIntoTheCurrentFormatAfterASwitch) {
  Frame frame(TextureFormat::Rgba8UnormSrgb);
  renderer_add_format(*frame.renderer, TextureFormat::Rgba8Unorm);
  frame.format = TextureFormat::Rgba8Unorm;
  const Instance rect = rect_record(2, 2, 8, 8, {0, 1, 0, 1});
  const auto image = frame.draw(std::span(&rect, 1), 12, 12);
  EXPECT_EQ(image.at(6, 6).g, 255);
  EXPECT_EQ(image.at(0, 0).a, 0);
}

}  // namespace
}  // namespace oskel
