// An icon's quad: whole-pixel icons at their atlas size fetch texels one to
// one; fractional places, turns and scales sample them filtered with a texel
// of margin, and far-off scales rasterise at scale 1.

#include "paint/icon_paint.h"

#include <gtest/gtest.h>

#include "oskel-text/text_system.h"
#include "oskel/icon_set.h"

namespace oskel {
namespace {

struct Case {
  const char* name;
  Vec4 box;  // x0, y0, x1, y1
  float scale;
  float turn;
  bool filtered;
  float raster;  // the atlas size the icon was drawn at
  Vec4 rect;
};

TEST(IconPaint, PlacementAndFiltering) {
  const std::unique_ptr<TextSystem> ts = text_system_new({}, "Inter", "Inter");
  const Icon& icon = *find_icon("lucide-x");
  const Case cases[] = {
      {"whole pixels", {10, 10, 34, 34}, 1, 0, false, 24, {10, 10, 24, 24}},
      {"centred in a wide box", {0, 0, 40, 20}, 1, 0, false, 20, {10, 0, 20, 20}},
      {"half-pixel place", {10.5f, 10, 34.5f, 34}, 1, 0, true, 24, {9.5f, 9, 26, 26}},
      {"turned", {10, 10, 34, 34}, 1, 0.5f, true, 24, {9, 9, 26, 26}},
      // Beyond 4× the icon rasterises at scale 1 and the quad stretches it.
      {"far-off scale", {0, 0, 100, 100}, 5, 0, true, 20, {-5, -5, 110, 110}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IconPaint p;
    p.box = c.box;
    p.content = c.box;
    p.scale = c.scale;
    p.turn = c.turn;
    p.color = {1, 0, 0, 1};
    std::vector<std::array<float, 3>> samples;
    p.atlas_samples = &samples;
    const std::optional<Instance> r = icon_instance(*ts, icon, p);
    ASSERT_TRUE(r);
    // Only filtered quads log where they sample, from their margin texel.
    ASSERT_EQ(samples.size(), c.filtered ? 1u : 0u);
    if (c.filtered) {
      EXPECT_EQ(samples[0][0], r->uv.x);
      EXPECT_EQ(samples[0][1], r->uv.y);
      EXPECT_EQ(samples[0][2], r->params.z);
    }
    EXPECT_EQ(r->kind(), InstanceKind::glyph);
    EXPECT_EQ(r->params.x, c.turn);
    EXPECT_EQ(r->rect.x, c.rect.x);
    EXPECT_EQ(r->rect.y, c.rect.y);
    EXPECT_EQ(r->rect.z, c.rect.z);
    EXPECT_EQ(r->rect.w, c.rect.w);
    EXPECT_EQ(r->uv.z, c.filtered ? c.raster + 2 : 0);
    EXPECT_EQ(r->fill.x, 1);  // premultiplied red
    EXPECT_EQ(r->fill.w, 1);
  }
  IconPaint empty;
  empty.box = empty.content = {5, 5, 5, 30};
  EXPECT_FALSE(icon_instance(*ts, icon, empty)) << "no room";
}

TEST(IconPaint, ScaleModesChooseTheRasterSize) {
  const std::unique_ptr<TextSystem> ts = text_system_new({}, "Inter", "Inter");
  const Icon& icon = *find_icon("lucide-x");
  struct Mode {
    const char* name;
    IconRasterScale mode;
    bool unit;
    float raster;
    bool quantised;
  };
  // A 24-point icon drawn at scale 1.9: 45.6 pixels.
  const Mode modes[] = {
      {"exact", IconRasterScale::exact, false, 46, false},
      {"quarter octaves: 1.9 rounds to 2", IconRasterScale::quarter_octaves, false, 48, true},
      {"fixed at 1", IconRasterScale::fixed, false, 24, false},
      {"resting size while travelling", IconRasterScale::exact, true, 24, false},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.name);
    IconPaint p;
    p.box = p.content = {0, 0, 24 * 1.9f, 24 * 1.9f};
    p.scale = 1.9f;
    p.scale_mode = m.mode;
    p.unit_scale = m.unit;
    p.color = {1, 1, 1, 1};
    bool quantised = false;
    p.quantised = &quantised;
    const std::optional<Instance> r = icon_instance(*ts, icon, p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->uv.z, m.raster + 2);  // filtered: a texel of margin
    EXPECT_EQ(quantised, m.quantised);
    // Whatever it was rasterised at, the quad covers the drawn side.
    EXPECT_NEAR(r->rect.z - 2 * (24 * 1.9f / m.raster), 24 * 1.9f, 1e-3);
  }
}

}  // namespace
}  // namespace oskel
