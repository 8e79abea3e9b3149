/*
 * Checks how single items become outlines and pixels: the seeded wobble, arrow heads, text,
 * rotation and mask clipping. Some cases read the commands that item_path returns, others render
 * the item and look at the RGBA bytes. The wobble depends on the item's id, so the ids here are
 * part of the input, and the geometric checks leave room for it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "draw_fixtures.h"
#include "kiv-draw/font.h"
#include "kiv-draw/render.h"

namespace kiv::draw {
namespace {

using testing::item;

// Paints over opaque white, so ink shows as a darker colour channel rather than as alpha.
std::vector<std::uint8_t> draw_alone(const DrawItem& it) {
  auto pixmap = Pixmap::create(240, 240);
  pixmap->fill(rgb_paint({255, 255, 255}, 1));
  render_item(*pixmap, it, {}, false, nullptr, 1);
  return pixmap->rgba();
}

TEST(DrawItemRaster, WobbleIsSeededByTheItemId) {
  const DrawItem a = item(7, Box{100, 60}, 40, 40);
  EXPECT_EQ(draw_alone(a), draw_alone(a));
  DrawItem b = a;
  b.id = 8;
  EXPECT_NE(draw_alone(a), draw_alone(b));
  DrawItem ring = item(3, Circle{100, 100}, 40, 40);
  EXPECT_EQ(draw_alone(ring), draw_alone(ring));
}

TEST(DrawItemRaster, SeedHashAndDrawsAreStable) {
  // h = n ^ 0x6A09E667, then per unit rotl((h ^ u) * 0xCC9E2D51, 13).
  std::uint32_t h = 1u ^ 0x6A09E667u;
  h = std::rotl((h ^ std::uint32_t('a')) * 0xCC9E2D51u, 13);
  EXPECT_EQ(shape_seed_hash("a"), h);
  // UTF-16 units: "é" is one unit, "😀" two.
  EXPECT_NE(shape_seed_hash("\xc3\xa9"), shape_seed_hash("\xf0\x9f\x98\x80"));
  for (std::uint32_t k = 1; k < 50; ++k) {
    // A draw is picked by seed and index, so draw k needs no earlier draws.
    const double u = mulberry32(shape_seed_hash("shape:1"), k);
    EXPECT_GE(u, 0);
    EXPECT_LT(u, 1);
  }
  EXPECT_NE(mulberry32(5, 1), mulberry32(5, 2));
}

TEST(DrawItemRaster, PointBoxStaysNearItsOrigin) {
  const Path path = item_path(item(1, Box{0, 0})).path;
  for (const PathCommand& c : path.commands) {
    // A close command adds no point to measure.
    if (c.verb == PathVerb::close) continue;
    EXPECT_LE(std::fabs(c.p[0].x), 0.45f);
    EXPECT_LE(std::fabs(c.p[0].y), 0.45f);
  }
}

TEST(DrawItemRaster, CircleWobbleIsSmallForASmallCircle) {
  const Path path = item_path(item(2, Circle{100, 100})).path;
  // Every segment contributes one point at most 0.24 off the true circle;
  // quadratics through midpoints stay inside that band.
  for (const PathCommand& c : path.commands) {
    if (c.verb != PathVerb::quadratic) continue;
    const float r = std::hypot(c.p[0].x - 50, c.p[0].y - 50);
    EXPECT_NEAR(r, 50, 0.25f);
  }
}

TEST(DrawItemRaster, ArrowHeadsScaleWithShortLines) {
  auto head = [](float length) {
    const Path path = item_path(item(1, Line{{length, 0}, 0, 1})).path;
    // move, line, then the head: move, line to the tip, line.
    EXPECT_EQ(path.commands.size(), 5u);
    return length - path.commands[2].p[0].x;
  };
  // The head takes the shorter of 3.2 times the stroke width and 0.4 of the line, with sides 0.5
  // radians off the line. Length 20 gives 8, length 400 would give 160 and is held at 12.8, and
  // length 0 counts as 1.
  EXPECT_NEAR(head(20), 0.4f * 20 * std::cos(0.5f), 1e-4);
  EXPECT_NEAR(head(400), 12.8f * std::cos(0.5f), 1e-3);  // 3.2 × width 4
  EXPECT_NEAR(head(0), 0.4f * std::cos(0.5f), 1e-4);
}

TEST(DrawItemRaster, TextIsDrawnFromGlyphOutlines) {
  const ShapedLine line = shape_text_line("Kiv");
  ASSERT_EQ(line.glyphs.size(), 3u);
  EXPECT_GT(line.advance, 1000);
  // A character outside the font's set shapes to the missing glyph.
  EXPECT_EQ(shape_text_line("\xe4\xb8\xad").glyphs[0].id, 0u);
  DrawItem text = item(1, Text{"Kiv\n", 1}, 20, 20);
  text.color = InkColor::blue;
  const auto pixels = draw_alone(text);
  std::size_t inked = 0;
  // Tests the red byte, which is 255 on white paper and low in blue ink.
  for (std::size_t i = 0; i < pixels.size(); i += 4) inked += pixels[i] < 128;
  EXPECT_GT(inked, 100u);
  const ItemPath path = item_path(text);
  EXPECT_TRUE(path.filled);
  EXPECT_EQ(path.path.commands.back().verb, PathVerb::close);
}

TEST(DrawItemRaster, RotationTurnsAboutTheBoundsCentre) {
  DrawItem line = item(1, Line{{100, 0}, 0, 0}, 50, 100);
  line.size = InkSize::large;
  // The line runs from (50, 100) to (150, 100). A quarter turn about its centre (100, 100) makes
  // it run from y = 50 to y = 150.
  line.rotation = 3.14159265f / 2;
  const auto pixels = draw_alone(line);
  auto dark = [&](int x, int y) { return pixels[(std::size_t(y) * 240 + x) * 4] < 128; };
  EXPECT_TRUE(dark(100, 60));  // the turned line runs down x = 100
  EXPECT_TRUE(dark(100, 140));
  EXPECT_FALSE(dark(60, 100));  // not along its old course
}

TEST(DrawItemRaster, MaskClipsTheDrawing) {
  auto pixmap = Pixmap::create(100, 100);
  CoverageMask mask;
  mask.device_path.add_rect({0, 0, 50, 100});
  DrawItem stroke = item(1, testing::straight_pen(10, 50, 90, 50, 10));
  stroke.size = InkSize::large;
  render_item(*pixmap, stroke, {}, false, &mask, 1);
  const auto rgba = pixmap->rgba();
  // The pixmap was never filled, so alpha tells ink from no ink. Both pixels lie on the stroke's
  // course, but the mask ends at x = 50.
  EXPECT_EQ(rgba[(50 * 100 + 30) * 4 + 3], 255);
  EXPECT_EQ(rgba[(50 * 100 + 70) * 4 + 3], 0);
}

}  // namespace
}  // namespace kiv::draw
