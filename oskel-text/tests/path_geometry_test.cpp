// Curve flattening, contour reversal and the monotonic cubic split.

#include "oskel-text/path_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace oskel {
namespace {

Outline flat_quadratic(PathPoint p0, PathPoint p1, PathPoint p2) {
  Outline out;
  flatten_quadratic(p0, p1, p2, 0, out);
  return out;
}

TEST(Flatten, QuadraticSegments) {
  struct Case {
    PathPoint p0, p1, p2;
    size_t segments;
  };
  const Case cases[] = {
      {{0, 0}, {5, 5}, {10, 10}, 1},    // control point on the chord's middle
      {{3, 3}, {3, 3}, {3, 3}, 1},      // all points coincide
      {{0, 0}, {0, -0.4}, {0, 0}, 1},   // 0.8² passes: the limit is 0.64 plus one ulp
      {{0, 0}, {0, -0.41}, {0, 0}, 2},  // just over: one split
      {{0, 0}, {10, 10}, {20, 0}, 8},
  };
  for (const Case& c : cases) {
    const Outline out = flat_quadratic(c.p0, c.p1, c.p2);
    ASSERT_EQ(out.size(), c.segments) << c.p1.x << "," << c.p1.y;
    for (const PathCommand& s : out) EXPECT_EQ(s.verb, PathVerb::line);
    EXPECT_EQ(out.back().p[0], c.p2);  // bit for bit, never a computed midpoint
  }
  const Outline split = flat_quadratic({0, 0}, {0, -0.41}, {0, 0});
  EXPECT_EQ(split[0].p[0], (PathPoint{0, -0.205}));
  const Outline arch = flat_quadratic({0, 0}, {10, 10}, {20, 0});
  EXPECT_EQ(arch[0].p[0], (PathPoint{2.5, 2.1875}));
  EXPECT_EQ(arch[1].p[0], (PathPoint{5, 3.75}));
  EXPECT_EQ(arch[2].p[0], (PathPoint{7.5, 4.6875}));
  for (size_t i = 1; i < arch.size(); ++i) EXPECT_GT(arch[i].p[0].x, arch[i - 1].p[0].x);
}

TEST(Flatten, CubicAndNonFiniteCurves) {
  Outline out;
  flatten_cubic({0, 0}, {0, 10}, {10, 10}, {10, 0}, 0, out);
  EXPECT_EQ(out.size(), 8u);
  EXPECT_EQ(out.back().p[0], (PathPoint{10, 0}));

  // Never flat, so the depth limit ends it: 2^23 segments.
  out.clear();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  flatten_quadratic({0, 0}, {nan, 0}, {1, 1}, 20, out);
  EXPECT_EQ(out.size(), 8u);  // from depth 20: three more levels
  EXPECT_EQ(out.back().p[0], (PathPoint{1, 1}));
}

TEST(Flatten, OutlineRoundsToSinglePrecisionAndKeepsOtherCommands) {
  const Outline quad = {{PathVerb::move, {PathPoint{0.1, 0}}},
                        {PathVerb::quadratic, {PathPoint{10, 10}, PathPoint{20.1, 0}}},
                        {PathVerb::close, {}}};
  const Outline out = flatten_outline(quad);
  EXPECT_EQ(out.front().p[0].x, double(0.1f));
  EXPECT_EQ(out[out.size() - 2].p[0].x, double(20.1f));
  EXPECT_EQ(out.back().verb, PathVerb::close);
}

TEST(ReverseContour, DrawsBackwardsAndCloses) {
  std::vector<PendingSegment> pending = {
      {{0, 0}, {PathVerb::line, {PathPoint{10, 0}}}},
      {{10, 0}, {PathVerb::line, {PathPoint{10, 10}}}},
  };
  Outline out;
  reverse_contour(pending, out, {10, 10});
  const Outline want = {{PathVerb::move, {PathPoint{10, 10}}},
                        {PathVerb::line, {PathPoint{10, 0}}},
                        {PathVerb::line, {PathPoint{0, 0}}},
                        {PathVerb::close, {}}};
  ASSERT_EQ(out.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(out[i].verb, want[i].verb);
    EXPECT_EQ(out[i].p[0], want[i].p[0]);
  }
  EXPECT_TRUE(pending.empty());
  reverse_contour(pending, out, {1, 1});
  EXPECT_EQ(out.size(), want.size());  // nothing pending: not even a close

  pending = {{{0, 0}, {PathVerb::cubic, {PathPoint{1, 2}, PathPoint{3, 4}, PathPoint{5, 5}}}}};
  out.clear();
  reverse_contour(pending, out, {5, 5});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].verb, PathVerb::cubic);
  EXPECT_EQ(out[1].p, (std::array<PathPoint, 3>{PathPoint{3, 4}, {1, 2}, {0, 0}}));
}

TEST(SplitMonotonic, CutsAtInteriorExtrema) {
  struct Case {
    CubicCurve curve;
    Axis axis;
    size_t pieces;
  };
  const Case cases[] = {
      {{{PathPoint{0, 0}, {1, 1}, {2, 2}, {3, 3}}}, Axis::x, 1},        // a straight line
      {{{PathPoint{0, 0}, {0, 10}, {10, 10}, {10, 0}}}, Axis::y, 2},    // one hump in y
      {{{PathPoint{0, 0}, {0, 10}, {10, 10}, {10, 0}}}, Axis::x, 1},    // x only rises
      {{{PathPoint{0, 0}, {10, 10}, {-10, 10}, {0, 0}}}, Axis::x, 3},   // S in x
      {{{PathPoint{0, 0}, {0, 1}, {1, 1}, {1, 1}}}, Axis::y, 1},        // extremum at t = 1
      {{{PathPoint{0, 0}, {0, 1}, {1, 1}, {1, 0}}}, Axis::x, 1},        // flat at both ends
      {{{PathPoint{0, 0}, {0.25, 0}, {0, 0}, {0.25, 0}}}, Axis::x, 2},  // double root: one cut
  };
  for (const Case& c : cases) {
    const auto pieces = split_monotonic(c.curve, c.axis);
    ASSERT_EQ(pieces.size(), c.pieces);
    EXPECT_EQ(pieces.front().p[0], c.curve.p[0]);
    EXPECT_EQ(pieces.back().p[3], c.curve.p[3]);
    for (size_t i = 1; i < pieces.size(); ++i) EXPECT_EQ(pieces[i].p[0], pieces[i - 1].p[3]);
  }
  const auto hump = split_monotonic({{PathPoint{0, 0}, {0, 10}, {10, 10}, {10, 0}}}, Axis::y);
  EXPECT_EQ(hump[0].p[3], (PathPoint{5, 7.5}));  // the top, at t = ½
  EXPECT_EQ(split_monotonic({{PathPoint{0, 0}, {1, 1}, {2, 2}, {3, 3}}}, Axis::x)[0],
            (CubicCurve{{PathPoint{0, 0}, {1, 1}, {2, 2}, {3, 3}}}));
}

}  // namespace
}  // namespace oskel
