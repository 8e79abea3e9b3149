// The vector path builder: subpaths, flattened curves and fills.

#include "paint/shape_path.h"

#include <gtest/gtest.h>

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
  ASSERT_EQ(shape.paths.size(), 1u);
  EXPECT_EQ(shape.paths[0].points.size(), 3u);
}

}  // namespace
}  // namespace oskel
