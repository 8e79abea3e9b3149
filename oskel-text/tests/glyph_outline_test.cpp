// Outline preparation: emboldening, the hinting warp and its metrics,
// flattening, and the order of the steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "glyph_test_fonts.h"
#include "oskel-text/glyph_outline.h"
#include "oskel-text/sfnt.h"

namespace oskel {
namespace {

// Builds a rectangle in y-up coordinates and leaves its last edge to the close command. From (x0,
// y0) the clockwise form goes up first and the other goes right first, so tests can try both
// windings.
Outline square(double x0, double y0, double x1, double y1, bool clockwise) {
  Outline o{{PathVerb::move, {PathPoint{x0, y0}}}};
  if (clockwise) {
    o.push_back({PathVerb::line, {PathPoint{x0, y1}}});
    o.push_back({PathVerb::line, {PathPoint{x1, y1}}});
    o.push_back({PathVerb::line, {PathPoint{x1, y0}}});
  } else {
    o.push_back({PathVerb::line, {PathPoint{x1, y0}}});
    o.push_back({PathVerb::line, {PathPoint{x1, y1}}});
    o.push_back({PathVerb::line, {PathPoint{x0, y1}}});
  }
  o.push_back({PathVerb::close, {}});
  return o;
}

struct Bounds {
  // The box starts inside out, so the first point sets all four sides. An outline without points
  // leaves it that way.
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
};
Bounds bounds(const Outline& o) {
  Bounds b;
  // Control points count as well, so the box can be larger than the curve itself. In the circle
  // below they do not reach past the extremes.
  for (const PathCommand& c : o) {
    for (int i = 0; i < c.point_count(); ++i) {
      b.x0 = std::min(b.x0, c.p[i].x);
      b.y0 = std::min(b.y0, c.p[i].y);
      b.x1 = std::max(b.x1, c.p[i].x);
      b.y1 = std::max(b.y1, c.p[i].y);
    }
  }
  return b;
}

TEST(GlyphOutline, EmboldeningGrowsEitherWindingUpwardAndSideways) {
  for (bool clockwise : {false, true}) {
    const Outline grown = embolden_outline(square(0, 0, 10, 10, clockwise), 0.25f);
    const Bounds b = bounds(grown);
    // Each side moves out by 0.25 and the whole shape is raised by 0.25, so the bottom stays at 0
    // and the top reaches 10.5. Sideways just the width is checked.
    EXPECT_DOUBLE_EQ(b.y0, 0) << clockwise;  // never below the baseline
    EXPECT_DOUBLE_EQ(b.y1, 10.5) << clockwise;
    EXPECT_DOUBLE_EQ(b.x1 - b.x0, 10.5) << clockwise;
    // Whichever way the input winds, the result has the same sign of area.
    EXPECT_GT(outline_signed_area2(grown), 0);
  }
}

TEST(GlyphOutline, EmboldenedCurvesAreSplitWhereTheyTurn) {
  // A circle-like contour of four cubics: each splits at its extremes.
  const double k = 0.5523;
  Outline circle{
      {PathVerb::move, {PathPoint{10, 0}}},
      {PathVerb::cubic, {PathPoint{10, 10 * k}, PathPoint{10 * k, 10}, PathPoint{0, 10}}},
      {PathVerb::cubic, {PathPoint{-10 * k, 10}, PathPoint{-10, 10 * k}, PathPoint{-10, 0}}},
      {PathVerb::cubic, {PathPoint{-10, -10 * k}, PathPoint{-10 * k, -10}, PathPoint{0, -10}}},
      {PathVerb::cubic, {PathPoint{10 * k, -10}, PathPoint{10, -10 * k}, PathPoint{10, 0}}},
      {PathVerb::close, {}}};
  const Outline grown = embolden_outline(circle, 0.5f);
  // Each of these cubics already runs from one extreme to the next, so four stay four.
  EXPECT_EQ(std::count_if(grown.begin(), grown.end(),
                          [](const PathCommand& c) { return c.verb == PathVerb::cubic; }),
            4);
  const Bounds b = bounds(grown);
  // The diameter of 20 grows by 0.5 on both sides.
  EXPECT_NEAR(b.y1 - b.y0, 21, 1e-6);
  EXPECT_NEAR(b.x1 - b.x0, 21, 1e-6);
}

TEST(GlyphOutline, HintingOnlyAtWholeSizesFromSevenToEighteenUnslanted) {
  // Both ends of the range are included: 7 and 18 hint, 6 and 19 do not. The last case has a good
  // size and fails by its slant alone.
  const std::vector<std::tuple<float, uint8_t, bool>> cases{
      {12, 0, true}, {7, 0, true},   {18, 0, true},  {12.5f, 0, false},
      {6, 0, false}, {19, 0, false}, {12, 12, false}};
  for (const auto& [px, slant, hinted] : cases) {
    OutlineSteps steps;
    steps.px = px;
    steps.slant = slant;
    EXPECT_EQ(hinting_applies(steps), hinted) << px << " " << int(slant);
  }
  OutlineSteps off;
  // 12 px without slant hints in the cases above, so this switch alone decides here.
  off.px = 12;
  off.vertical_hinting = false;
  EXPECT_FALSE(hinting_applies(off));
}

TEST(GlyphOutline, HintMetricsFollowTheFontsTablesAndNames) {
  GlyphScaler scaler;
  struct Case {
    const char* file;
    bool found;
    double name_height;
  };
  const Case cases[] = {{"hint.ttf", true, 0},
                        {"hint-sfns.ttf", true, 79},
                        {"hint-helvetica.ttf", true, 85},
                        {"hint-helvetica-neue.ttf", true, 0},
                        {"hint-cff.otf", false, 0}};
  uint64_t id = 50;
  for (const Case& c : cases) {
    auto blob = test::fixture_blob(c.file, id++);
    ASSERT_TRUE(blob) << c.file;
    const HintMetrics m = scaler.hint_metrics({blob, 0, {}});
    EXPECT_EQ(m.found, c.found) << c.file;
    if (!c.found) continue;
    EXPECT_EQ(m.name_height, c.name_height) << c.file;
    EXPECT_EQ(m.o_top, 500);
    EXPECT_EQ(m.x_top, 700);
    EXPECT_EQ(m.units_per_em, 1000);
  }
}

// `head` shorter than 44 bytes: yMax at offset 42 is not read, no metrics.
TEST(GlyphOutline, ShortHeadTableGivesNoMetrics) {
  auto blob = test::fixture_blob("hint.ttf", 60);
  std::vector<uint8_t> bytes(blob->bytes().begin(), blob->bytes().end());
  const ByteView file{bytes};
  const uint16_t tables = *file.u16(4);
  for (uint16_t i = 0; i < tables; ++i) {
    // The table directory starts at byte 12 and has 16 bytes per table. The table's length is the
    // big-endian number in the last four of them.
    const size_t record = 12 + 16 * size_t(i);
    if (*file.u32(record) != font_tag("head")) continue;
    // 43 is the largest length that still cuts yMax, which takes up bytes 42 and 43.
    bytes[record + 12] = bytes[record + 13] = bytes[record + 14] = 0;
    bytes[record + 15] = 43;
  }
  GlyphScaler scaler;
  auto cut = std::make_shared<const FontBlob>(std::move(bytes), 61);
  EXPECT_FALSE(scaler.hint_metrics({cut, 0, {}}).found);
}

TEST(GlyphOutline, WarpPutsTheXHeightOnAWholePixel) {
  HintMetrics m{true, 1000, 520, 720, 900, 0};
  // A stem with its top at the x-height, without emboldening.
  Outline o = square(0, 0, 1, 520 * 12 / 1000.0, false);
  hint_outline(o, m, 12, 0);
  // The stem's top starts at 520 × 12 / 1000 = 6.24 pixels, so it has to move for this to hold.
  EXPECT_NEAR(bounds(o).y1, std::round(bounds(o).y1), 1e-9);
  EXPECT_DOUBLE_EQ(bounds(o).y0, 0);  // below b0 nothing moves
  // Fonts whose "o" reaches the "X" are left alone.
  HintMetrics same = m;
  same.o_top = same.x_top;
  // 6.3 is not a whole number, so a warp that rounded the height would show.
  o = square(0, 0, 1, 6.3, false);
  hint_outline(o, same, 12, 0);
  EXPECT_DOUBLE_EQ(bounds(o).y1, 6.3);
}

TEST(GlyphOutline, FlatteningStaysWithinTolerance) {
  Outline quad{{PathVerb::move, {PathPoint{0, 0}}},
               {PathVerb::quadratic, {PathPoint{50, 100}, PathPoint{100, 0}}},
               {PathVerb::cubic, {PathPoint{100, 80}, PathPoint{0, 80}, PathPoint{0, 0}}},
               {PathVerb::close, {}}};
  const Outline flat = flatten_outline(quad);
  EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](const PathCommand& c) {
    return c.verb == PathVerb::move || c.verb == PathVerb::line || c.verb == PathVerb::close;
  }));
  // Three drawing commands would remain if each curve became a single chord; the count shows that
  // they were divided.
  EXPECT_GT(flat.size(), 20u);
  EXPECT_EQ(flat.back().verb, PathVerb::close);
  // Chords run beside the curve they replace, so the area may differ a little.
  EXPECT_NEAR(outline_signed_area2(flat), outline_signed_area2(quad),
              0.02 * std::abs(outline_signed_area2(quad)));
}

TEST(GlyphOutline, StepsRunInOrderWithSubpixelShifts) {
  Outline o = square(0, 0, 10, 10, false);
  OutlineSteps steps;
  steps.px = 20;
  steps.slant = 12;
  steps.sub_x = 30;
  steps.sub_y = 2;
  // No metrics are passed, as neither 20 px nor a slanted outline is hinted.
  prepare_outline(o, steps, nullptr);
  const Bounds b = bounds(o);
  // sub_x 30 is 30 / 60 = 0.5 to the right. The slant comes before the shift: the other way round,
  // the lower edge at -0.5 would be slanted too and x0 would be about 0.39.
  EXPECT_NEAR(b.x0, 0.5, 1e-6);
  EXPECT_NEAR(b.x1, 10.5 + 10 * std::tan(12 * M_PI / 180), 1e-5);
  // sub_y counts quarters of a pixel downwards, so 2 lowers the y-up outline by 0.5.
  EXPECT_NEAR(b.y0, -0.5, 1e-6);
}

}  // namespace
}  // namespace oskel
