/*
 * Checks the geometry that turns pen points into a fillable shape: tapering of the widths, the
 * outline polygon with its round caps, the dot, and the smoothed path built from a polygon. The
 * strokes run along y = 0, so a polygon point's |y| is the half-width there.
 */
#include "kiv-draw/freehand.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kiv::draw {
namespace {

float distance(Vec2 a, Vec2 b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// The factor climbs from 0.5 at the tip to 1 at the taper length: with length 4, a point 1 away
// gets 0.5 + 0.5 × 1/4 = 0.625. Walking backward from index 7 mirrors this, and a length of 0
// changes nothing.
TEST(DrawFreehand, TaperRisesLinearlyFromTheTip) {
  std::vector<Vec2> points;
  for (int i = 0; i < 8; ++i) points.push_back({float(i), 0});
  std::vector<float> widths(8, 1);
  stroke_taper(points, widths, 4, 8, 0, true);
  EXPECT_EQ(widths, (std::vector<float>{0.5f, 0.625f, 0.75f, 0.875f, 1, 1, 1, 1}));
  std::vector<float> backward(8, 1);
  stroke_taper(points, backward, 4, 8, 7, false);
  EXPECT_EQ(backward, (std::vector<float>{1, 1, 1, 1, 0.875f, 0.75f, 0.625f, 0.5f}));
  std::vector<float> untouched(8, 1);
  stroke_taper(points, untouched, 0, 8, 0, true);
  EXPECT_EQ(untouched, std::vector<float>(8, 1));
  // The end count bounds the forward walk.
  std::vector<float> bounded(8, 1);
  stroke_taper(points, bounded, 4, 2, 0, true);
  EXPECT_EQ(bounded, (std::vector<float>{0.5f, 0.625f, 1, 1, 1, 1, 1, 1}));
}

TEST(DrawFreehand, TwoIdenticalPointsMakeAQuarterRadiusDisc) {
  const float width = 5.2f;
  const auto polygon = freehand_outline({{10, 10, 0.5f}, {10, 10, 0.5f}}, width);
  // One side point each way, two half-turn caps of six arc points between.
  ASSERT_EQ(polygon.size(), 1u + 7u + 1u + 7u);
  for (Vec2 p : polygon) EXPECT_NEAR(distance(p, {10, 10}), width / 2 / 4, 1e-5);
}

TEST(DrawFreehand, ShortStrokesNeverReachFullWidth) {
  const float width = 4;
  std::vector<StrokePoint> points;
  for (int i = 0; i <= 10; ++i) points.push_back({float(i), 0, 0.8f});
  const auto polygon = freehand_outline(points, width);
  // Half-width by pressure alone: 2 × (0.45 + 0.55 × 0.8) = 1.78. A stroke only 10 long must stay
  // below that along its whole length.
  const float full = width / 2 * (0.45f + 0.55f * 0.8f);
  float widest = 0;
  for (Vec2 p : polygon) widest = std::max(widest, std::fabs(p.y));
  EXPECT_LT(widest, full * 0.99f);
  EXPECT_GT(widest, full * 0.5f);
}

TEST(DrawFreehand, FastStrokesWithoutPressureThinOut) {
  const float width = 4;
  std::vector<StrokePoint> points;
  for (int i = 0; i <= 80; ++i) points.push_back({float(i) * 20, 0, 0.5f});
  const auto polygon = freehand_outline(points, width);
  // Mid-stroke the speed estimate has settled at steps of 1.8 W or more.
  const float settled = width / 2 * 0.5875f;
  float mid = 0;
  for (Vec2 p : polygon) {
    if (p.x > 700 && p.x < 900) mid = std::max(mid, std::fabs(p.y));
  }
  EXPECT_NEAR(mid, settled, 1e-3);
}

TEST(DrawFreehand, RoundCapOfAHalfTurnHasSixArcPoints) {
  std::vector<Vec2> polygon;
  append_round_cap(polygon, {0, 0}, {0, 1}, {0, -1});
  // Six arc points plus the end point, which must be exact; the start point is left for the caller
  // to add.
  ASSERT_EQ(polygon.size(), 7u);
  EXPECT_EQ(polygon.back(), (Vec2{0, -1}));
  for (Vec2 p : polygon) EXPECT_NEAR(distance(p, {0, 0}), 1, 1e-6);
}

TEST(DrawFreehand, DotAndSmoothPath) {
  const auto dot = dot_polygon({5, 5}, 2);
  ASSERT_EQ(dot.size(), 12u);
  // Twelve points lie 30 degrees apart, so index 3 is a quarter turn on: y = 5 + 2.
  EXPECT_NEAR(dot[3].y, 7, 1e-6);
  const Path path = smooth_closed_path(dot);
  ASSERT_EQ(path.commands.size(), 1u + 10u + 1u + 1u);
  EXPECT_EQ(path.commands[1].verb, PathVerb::quadratic);
  EXPECT_EQ(path.commands.back().verb, PathVerb::close);
  EXPECT_EQ(smooth_closed_path({{1, 1}}).commands.size(), 1u);
  EXPECT_EQ(smooth_closed_path({{1, 1}, {2, 2}}).commands.size(), 3u);
}

}  // namespace
}  // namespace kiv::draw
