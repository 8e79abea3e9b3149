/*
 * Draws short paint lists with rasterize_frame onto small grids and compares single cells with
 * values worked out by hand. The background is black and the shapes are mostly white, so a cell's
 * linear red reads as the share of it that is covered. Those checks go through raster_cell_rgba,
 * which turns the stored fixed-point cell back into floats, and therefore allow a small tolerance.
 * Plain black and white are compared directly in fixed point, where a lightness of 1 is stored as
 * 8192.
 */
#include <gtest/gtest.h>
#include <cmath>

#include "oskel-gate/frame_raster.h"

namespace oskel {
namespace {

TEST(FrameRaster, CellsAreTwelvePointsAndAtLeastOne) {
  struct Case {
    float width, height;
    std::uint64_t columns, rows;
  };
  // Partial cells round up: 100 / 12 = 8.33 gives 9 columns and 13 / 12 gives 2 rows, while 96 /
  // 12 is exactly 8. Zero and negative sizes still yield one cell, so code that reads cell 0 has
  // something to read. The scale of 2 passed below does not change the grid, which is counted in
  // points.
  for (const Case& c : std::vector<Case>{{100, 12, 9, 1}, {96, 13, 8, 2}, {0, -5, 1, 1}}) {
    const FrameRaster raster = rasterize_frame({}, {}, c.width, c.height, 2);
    EXPECT_EQ(raster.width, c.columns) << c.width;
    EXPECT_EQ(raster.height, c.rows) << c.height;
    EXPECT_EQ(raster.cells.size(), c.columns * c.rows);
    for (const LabCell& cell : raster.cells) EXPECT_EQ(cell.l, 0);
  }
}

TEST(FrameRaster, CoverageBlendsByArea) {
  // Scale 1: a cell is 12 × 12 pixels; the white square covers a quarter.
  const Instance quarter = Instance::rounded_rect({0, 0, 6, 6}, {}, {1, 1, 1, 1});
  const FrameRaster raster = rasterize_frame(std::span(&quarter, 1), {}, 24, 12, 1);
  const auto rgba = raster_cell_rgba(raster, 0);
  // 6 × 6 of 12 × 12 pixels is 36 / 144 = 0.25, blended in linear light and not in lightness.
  EXPECT_NEAR(rgba[0], 0.25f, 0.002f);
  EXPECT_EQ(raster.cells[1].l, 0);
  const Instance full = Instance::rounded_rect({0, 0, 12, 12}, {}, {1, 1, 1, 1});
  EXPECT_EQ(rasterize_frame(std::span(&full, 1), {}, 12, 12, 1).cells[0].l, 8192);
}

TEST(FrameRaster, LayerOpacityScalesWhatTheLayerHolds) {
  auto layer = [](float opacity) {
    Instance open{};
    open.params.y = 8;
    open.fill = {0, 0, 0, opacity};
    // The clip is far larger than the window, so opacity alone decides what comes through.
    open.clip = {-1e6f, -1e6f, 1e6f, 1e6f};
    return open;
  };
  Instance close{};
  close.params.y = 9;
  const Instance white = Instance::rounded_rect({0, 0, 12, 12}, {}, {1, 1, 1, 1});
  for (const auto& [opacity, expected] :
       std::vector<std::pair<float, float>>{{0, 0}, {0.5f, 0.5f}, {3, 1}}) {
    // The second close has no partner and must not disturb the result. An opacity of 3 is expected
    // to act as 1.
    const std::vector<Instance> list = {layer(opacity), white, close, close};
    const auto rgba = raster_cell_rgba(rasterize_frame(list, {}, 12, 12, 1), 0);
    EXPECT_NEAR(rgba[0], expected, 0.002f) << opacity;
  }
}

// Each kind stands in for its drawing with weighted rectangles; a white (or
// white-to-black) record over one 12 × 24 column of two cells at scale 1.
TEST(FrameRaster, EachKindCoversTheCellsItsShapesStandFor) {
  const Vec4 white{1, 1, 1, 1}, black{0, 0, 0, 1}, clear{};
  const Vec4 top{0, 0, 12, 12}, column{0, 0, 12, 24};
  Instance known_glyph = Instance::glyph(top, white, 0, 5, 7);
  known_glyph.uv.z = known_glyph.uv.w = 4;  // a glyph four texels square
  Instance small_glyph = known_glyph;
  small_glyph.uv.z = 2;
  Instance clipped = Instance::rounded_rect(top, {}, white);
  clipped.clip = {0, 0, 6, 12};
  Instance unknown = Instance::rounded_rect(top, {}, white);
  unknown.params.y = 20;
  struct Case {
    const char* name;
    Instance record;
    float top_cell, bottom_cell;  // linear red of the two cells
  };
  // 2w (2w + length) over the box grown by w: 2 (2 + 12√2) / 14²; the box
  // reaches one pixel into the lower cell.
  const float kStroke = 2 * (2 + 12 * std::sqrt(2.0f)) / 196;
  // A white-to-black run over the 24-pixel column averages 0.75 in the upper half and 0.25 in the
  // lower. A ring 3 wide in that column leaves a 6 × 18 hole, so (288 − 108) / 288 = 0.625 of it
  // is drawn, in each cell alike. Dashes of 4 with gaps of 4 halve that to 0.3125. The last three
  // records are expected to leave both cells black.
  const std::vector<Case> cases = {
      // 144 − 36 of the cell's 144 square pixels are ring.
      {"ring", Instance::rounded_rect(top, {}, clear, white, 3), 0.75f, 0},
      {"ring wider than half", Instance::rounded_rect(top, {}, clear, white, 8), 1, 0},
      {"known glyph", known_glyph, 0.35f * 0.25f, 0},
      {"unknown glyph", Instance::glyph(top, white, 0, 5, 7), 0.35f, 0},
      {"glyph of two texels", small_glyph, 0.35f, 0},
      {"gradient", Instance::vertical_gradient(column, {}, white, black), 0.75f, 0.25f},
      // Only the ring runs from its top colour to the bottom.
      {"gradient ring", Instance::vertical_gradient(column, {}, white, black, white, 3),
       0.625f * 0.75f, 0.625f * 0.25f},
      {"dashes", Instance::dashed_border(column, {}, white, black, 3, 4, 4, 0), 0.3125f * 0.75f,
       0.3125f * 0.25f},
      {"stroke", Instance::stroke_segment(top, 0, 0, 12, 12, white, 1, false), kStroke,
       kStroke / 12},
      {"triangle", Instance::triangle(top, 0, 0, 12, 0, 0, 12, white, 7), 0.5f, 0},
      {"image", Instance::image(top, {}, 0.8f, 0, {}, true), 0.4f, 0},
      {"stops", Instance::stop_gradient(top, {}, white, 0.25f, black, 2.75f, {}), 0.25f, 0},
      {"clip", clipped, 0.5f, 0},
      {"inset shadow", Instance::inset_shadow(top, {}, white, 2, 2, 0, 0), 0, 0},
      {"effect", Instance::effect_slot(top, {}, 1, false, 1, 1, {}), 0, 0},
      {"no kind", unknown, 0, 0},
  };
  // Only the four-texel glyph's key is handed over. It is expected at a quarter of the 0.35 that
  // the unlisted glyph and the two-texel one get.
  const std::vector<RasterGlyphKey> glyphs = {raster_glyph_key(known_glyph)};
  for (const Case& c : cases) {
    const FrameRaster raster = rasterize_frame(std::span(&c.record, 1), glyphs, 12, 24, 1);
    EXPECT_NEAR(raster_cell_rgba(raster, 0)[0], c.top_cell, 0.003f) << c.name;
    EXPECT_NEAR(raster_cell_rgba(raster, 1)[0], c.bottom_cell, 0.003f) << c.name;
  }
}

// A shadow is three thirds: inset by its blur, itself and grown by it.
TEST(FrameRaster, AShadowSpreadsOverItsBlur) {
  const Instance shadow = Instance::shadow({12, 12, 12, 12}, 0, {1, 1, 1, 1}, 6);
  const FrameRaster raster = rasterize_frame(std::span(&shadow, 1), {}, 36, 36, 1);
  // Inset by 6 on each side, the 12-point box shrinks to nothing, so two thirds-weight rectangles
  // remain. Both fill the centre cell, and the second blends over the first: 1/3 + 1/3 · 2/3 =
  // 5/9. The grown box spans 6 to 30, which covers half of the top middle cell and a quarter of
  // the corner cell.
  const float third = 1.0f / 3;
  EXPECT_NEAR(raster_cell_rgba(raster, 4)[0], third + third * (1 - third), 0.003f);
  EXPECT_NEAR(raster_cell_rgba(raster, 1)[0], third / 2, 0.003f);
  EXPECT_NEAR(raster_cell_rgba(raster, 0)[0], third / 4, 0.003f);
}

TEST(FrameRaster, ScopesWithoutTheirPartnerAreClosedOrIgnored) {
  const Instance white = Instance::rounded_rect({0, 0, 12, 12}, {}, {1, 1, 1, 1});
  const Instance half = Instance::layer_composite({0, 0, 12, 12}, 0.5f);
  struct Case {
    const char* name;
    std::vector<Instance> list;
    float red;
  };
  // An end with nothing open is skipped and the square stays fully white. Layers still open when
  // the list runs out are closed from the inside out, so both opacities apply: 0.5 · 0.5 = 0.25.
  for (const Case& c : std::vector<Case>{
           {"stray end", {Instance::scope_end(), white}, 1},
           {"two unclosed", {half, half, white}, 0.25f},
       }) {
    const FrameRaster raster = rasterize_frame(c.list, {}, 12, 12, 1);
    EXPECT_NEAR(raster_cell_rgba(raster, 0)[0], c.red, 0.003f) << c.name;
  }
}

TEST(FrameRaster, FixedPointSaturatesAtTheEnds) {
  // 4 · 8192 = 32768 is one more than a signed 16-bit value can hold, so it stops at 32767. The
  // negative end stops at −32767, which keeps the range symmetric. Lightness is limited to 1, and
  // a NaN becomes 0.
  EXPECT_EQ(lab_cell_from({1, 4, -4}).l, 8192);
  EXPECT_EQ(lab_cell_from({1, 4, -4}).a, 32767);
  EXPECT_EQ(lab_cell_from({1, 4, -4}).b, -32767);
  EXPECT_EQ(lab_cell_from({std::nanf(""), 0, 0}).l, 0);
}

}  // namespace
}  // namespace oskel
