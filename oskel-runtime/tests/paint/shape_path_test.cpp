// The vector path builder: subpaths, flattened curves and fills.

#include "paint/shape_path.h"

#include <gtest/gtest.h>

#include <cmath>

namespace oskel {
namespace {

TEST(ShapePath, MovesLinesAndSubpaths) {
  Path path;
  path_move_to(path, {1, 1});
  path_move_to(path, {2, 2});  // a lone start point moves
  path_line_to(path, {3, 2});
  ASSERT_EQ(path.subpaths.size(), 1u);
  EXPECT_EQ(path.subpaths[0].points, (std::vector<Point>{{2, 2}, {3, 2}}));
  path.subpaths[0].closed = true;
  // After a closed subpath, drawing goes on from its last point.
  path_line_to(path, {5, 5});
  ASSERT_EQ(path.subpaths.size(), 2u);
  EXPECT_EQ(path.subpaths[1].points, (std::vector<Point>{{3, 2}, {5, 5}}));
  // An empty path starts at the origin.
  Path fresh;
  path_line_to(fresh, {4, 0});
  EXPECT_EQ(fresh.subpaths[0].points, (std::vector<Point>{{0, 0}, {4, 0}}));
}

TEST(ShapePath, QuadraticCurvesAreFlattenedToTheirEnd) {
  Path path;
  path_move_to(path, {3, 3});
  path_quad_to(path, {3, 3}, {3, 3});
  EXPECT_EQ(path.subpaths[0].points.size(), 2u);  // exactly one point appended
  Path curve;
  path_move_to(curve, {0, 0});
  path_quad_to(curve, {10, 0}, {10, 10});  // length 20: ceil(0.5 sqrt(200)) = 8
  ASSERT_EQ(curve.subpaths[0].points.size(), 9u);
  EXPECT_EQ(curve.subpaths[0].points.back(), (Point{10, 10}));
  EXPECT_FLOAT_EQ(curve.subpaths[0].points[4].x, 7.5f);  // t = 0.5
  EXPECT_FLOAT_EQ(curve.subpaths[0].points[4].y, 2.5f);
  Path huge;
  path_quad_to(huge, {1e6f, 0}, {1e6f, 1e6f});
  EXPECT_EQ(huge.subpaths[0].points.size(), 257u);
}

TEST(ShapePath, OnlySubpathsOfThreePointsBecomeFills) {
  Path path;
  path_move_to(path, {0, 0});
  path_line_to(path, {1, 0});
  path_move_to(path, {0, 0});
  path_line_to(path, {1, 0});
  path_line_to(path, {0, 1});
  VectorShape shape;
  shape_add_fills(shape, path, {1, 0, 0, 1});
  ASSERT_EQ(shape.items.size(), 1u);
  EXPECT_EQ(std::get<FilledPath>(shape.items[0]).points.size(), 3u);
}

TEST(ShapePath, APartlyDrawnShapeCutsItsStrokesAndFadesInItsFills) {
  // Two strokes of 10 units each, then a fill: it shows over the last 8
  // units of stroke before it.
  VectorShape shape;
  shape.frame[2] = 20;
  shape.sizing = ShapeSizing::stretch;
  shape.items.emplace_back(StrokedPath{{{0, 0}, {10, 0}}, {1, 0, 0, 1}, 2, false, true});
  shape.items.emplace_back(
      StrokedPath{{{10, 0}, {10, 5}, {10, 10}}, {0, 1, 0, 1}, 2, false, false});
  shape.items.emplace_back(FilledPath{{{0, 0}, {1, 0}, {0, 1}}, {0, 0, 1, 0.8f}});
  struct Case {
    float progress;
    size_t items;
    std::vector<Point> last_stroke;
    float fill_alpha;  // 0: left out
  };
  const Case cases[] = {
      {0, 0, {}, 0},
      {0.25f, 1, {{0, 0}, {5, 0}}, 0},
      {0.6f, 2, {{10, 0}, {10, 2}}, 0},
      {0.8f, 3, {{10, 0}, {10, 5}, {10, 6}}, 0.4f},
      {std::nanf(""), 3, {{10, 0}, {10, 5}, {10, 10}}, 0.8f},
  };
  for (const Case& c : cases) {
    const VectorShape drawn = build_shape_path(shape, c.progress);
    EXPECT_EQ(drawn.frame[2], 20);
    EXPECT_EQ(drawn.sizing, ShapeSizing::stretch);
    ASSERT_EQ(drawn.items.size(), c.items) << c.progress;
    std::vector<Point> last;
    float alpha = 0;
    for (const ShapeItem& item : drawn.items) {
      if (const auto* s = std::get_if<StrokedPath>(&item)) last = s->points;
      if (const auto* f = std::get_if<FilledPath>(&item)) alpha = f->color.a;
    }
    EXPECT_EQ(last, c.last_stroke) << c.progress;
    EXPECT_NEAR(alpha, c.fill_alpha, 1e-5f) << c.progress;
  }
  // A cut closed stroke runs back towards its start, open, with its caps.
  VectorShape ring;
  ring.items.emplace_back(
      StrokedPath{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {1, 1, 1, 1}, 1, true, true});
  const auto cut = std::get<StrokedPath>(build_shape_path(ring, 0.875f).items.at(0));
  EXPECT_EQ(cut.points, (std::vector<Point>{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 2}}));
  EXPECT_FALSE(cut.closed);
  EXPECT_TRUE(cut.round_caps);
}

}  // namespace
}  // namespace oskel
