// Glyph atlas pages on the GPU (lavapipe, validation on): glyphs placed by the
// text system are uploaded by the renderer row range by row range, and drawn
// as coverage quads that read back exactly as the atlas holds them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "glyph_test_fonts.h"
#include "gpu/gpu.h"
#include "gpu/readback.h"
#include "oskel-render/pass.h"
#include "oskel-render/renderer.h"
#include "testkit_software_gpu/software_gpu.h"

namespace oskel {
namespace {

namespace gpu = kiv::gpu;

constexpr uint32_t kWidth = 160, kHeight = 64;

class GlyphUploadTest : public testing::Test {
 protected:
  void SetUp() override {
    kiv::testkit::use_software_gpu();
    auto created = gpu::Instance::create({.validation = true});
    ASSERT_TRUE(created) << created.error().message;
    instance = *created;
    auto adapter = instance->request_adapter(gpu::PowerPreference::LowPower);
    ASSERT_TRUE(adapter) << adapter.error().message;
    auto requested = (*adapter)->request_device({"glyphs", {}, {}});
    ASSERT_TRUE(requested) << requested.error().message;
    device = *requested;
    renderer = Renderer::create(device, gpu::TextureFormat::Rgba8Unorm, false);
    target =
        device->create_texture({"target", kWidth, kHeight, 1, gpu::TextureFormat::Rgba8Unorm,
                                gpu::TextureUsage::RenderAttachment | gpu::TextureUsage::CopySrc});
    ts = text_system_new({}, "Inter", "Inter");
  }
  void TearDown() override {
    renderer.reset();
    EXPECT_EQ(instance->validation_messages(), 0u);
  }

  // The text system's pages as the renderer views them.
  std::vector<GlyphPageUpload> pages() {
    std::vector<GlyphPageUpload> out{
        {ts->glyph_atlas.main.pixels, &ts->glyph_atlas.main.dirty_rows}};
    for (AtlasPage& page : ts->glyph_atlas.pages) out.push_back({page.pixels, &page.dirty_rows});
    return out;
  }

  // Coverage of atlas rectangle (ax, ay, w, h) drawn white at (x, y).
  static Instance coverage_quad(float x, float y, float ax, float ay, float w, float h,
                                uint16_t page) {
    return Instance::glyph({x, y, w, h}, {1, 1, 1, 1}, page, ax, ay);
  }

  std::vector<uint8_t> draw(const std::vector<Instance>& list) {
    renderer->render_layers(pages(), list, kWidth, kHeight);
    auto encoder = device->create_command_encoder("frame");
    renderer->render_frame(*encoder, target->create_view(), {0, 0, 0, 0});
    renderer->submit_frame(std::move(encoder));
    const auto bytes = gpu::read_texture(*device, target);
    std::vector<uint8_t> alpha(kWidth * kHeight);
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(bytes[i * 4 + 3]);
    return alpha;
  }

  std::shared_ptr<gpu::Instance> instance;
  std::shared_ptr<gpu::Device> device;
  std::unique_ptr<Renderer> renderer;
  std::shared_ptr<gpu::Texture> target;
  std::unique_ptr<TextSystem> ts;
};

// A page nothing was drawn on yet still holds its zeros: when a new device
// asks for every page whole, it uploads them and draws nothing from them.
TEST_F(GlyphUploadTest, AWholeUploadOfAnUntouchedPageDrawsNothing) {
  ts->glyph_atlas.main.dirty_rows = std::pair{0u, kAtlasSide};
  const auto alpha = draw({coverage_quad(2, 2, 10, 10, 40, 40, 0)});
  EXPECT_FALSE(ts->glyph_atlas.main.dirty_rows);
  EXPECT_EQ(std::count(alpha.begin(), alpha.end(), 0), ptrdiff_t(alpha.size()));
}

TEST_F(GlyphUploadTest, OnlyDirtyRowsAreUploadedAndGlyphsReadBackExactly) {
  test::TestFont inter(test::inter_blob(*ts));
  std::vector<GlyphQuad> quads;
  for (char c : std::string("Kiv"))
    emit_glyph(*ts, inter.at(40), {}, inter.glyph(uint32_t(c)), 1,
               {4.0f + 30 * (c - 'K') / 11.0f, 44}, 0, quads);
  ASSERT_EQ(quads.size(), 3u);
  const auto dirty = *ts->glyph_atlas.main.dirty_rows;
  EXPECT_EQ(dirty.first, 0u);
  EXPECT_LT(dirty.second, 60u);

  // A byte outside every dirty range: it must not reach the GPU.
  ts->glyph_atlas.main.pixels[1500 * kAtlasSide + 10] = 255;

  std::vector<Instance> list;
  uint32_t x = 2;
  for (const GlyphQuad& q : quads) {
    list.push_back(
        coverage_quad(float(x), 2, q.rect[0], q.rect[1], q.rect[2], q.rect[3], q.page()));
    x += uint32_t(q.rect[2]) + 4;
  }
  list.push_back(coverage_quad(150, 2, 10, 1500, 1, 1, 0));
  const auto alpha = draw(list);
  EXPECT_FALSE(ts->glyph_atlas.main.dirty_rows);

  x = 2;
  for (const GlyphQuad& q : quads) {
    for (uint32_t j = 0; j < uint32_t(q.rect[3]); ++j)
      for (uint32_t i = 0; i < uint32_t(q.rect[2]); ++i) {
        const uint8_t cpu =
            ts->glyph_atlas.main
                .pixels[(uint32_t(q.rect[1]) + j) * kAtlasSide + uint32_t(q.rect[0]) + i];
        ASSERT_NEAR(alpha[(2 + j) * kWidth + x + i], cpu, 1) << i << "," << j;
      }
    x += uint32_t(q.rect[2]) + 4;
  }
  EXPECT_EQ(alpha[2 * kWidth + 150], 0);

  // After the device's uploads were lost every page is sent again in full.
  ts->glyph_atlas.main.dirty_rows = std::pair{0u, kAtlasSide};
  EXPECT_EQ(draw(list)[2 * kWidth + 150], 255);
}

TEST_F(GlyphUploadTest, GlyphsOnAnExtraPageAreDrawnFromIt) {
  test::TestFont inter(test::inter_blob(*ts));
  std::vector<uint8_t> filler(2046u * 2046u, 0);
  ASSERT_TRUE(atlas_allocate(ts->glyph_atlas, 2046, 2046, filler.data(), 0, 0));
  std::vector<GlyphQuad> quads;
  const auto r = emit_glyph(*ts, inter.at(40), {}, inter.glyph('W'), 1, {4, 44}, 0, quads);
  ASSERT_EQ(r.status, GlyphStatus::drawn);
  ASSERT_EQ(r.placement.page, 1);
  const GlyphQuad& q = quads[0];
  EXPECT_EQ(q.rect[1], float(kAtlasSide + r.placement.y));
  const auto alpha =
      draw({coverage_quad(2, 2, q.rect[0], float(r.placement.y), q.rect[2], q.rect[3], 1)});
  uint32_t covered = 0;
  for (uint8_t a : alpha) covered += a > 128;
  const auto& page = ts->glyph_atlas.pages[0].pixels;
  uint32_t expected = 0;
  for (uint32_t j = 0; j < r.placement.height; ++j)
    for (uint32_t i = 0; i < r.placement.width; ++i)
      expected += page[(r.placement.y + j) * kAtlasSide + r.placement.x + i] > 128;
  EXPECT_EQ(covered, expected);
  EXPECT_GT(expected, 50u);
}

}  // namespace
}  // namespace oskel
