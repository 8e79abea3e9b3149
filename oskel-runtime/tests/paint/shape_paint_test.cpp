// Vector shapes: ear clipping with outline flags, fill and stroke records.

#include "paint/shape_paint.h"

#include <gtest/gtest.h>

#include <bit>

#include "hub_fixture.h"
#include "oskel-runtime/frame.h"

namespace oskel {
namespace {

double triangle_area(std::span<const Point> p, const ShapeTriangle& t) {
  const Point &a = p[t.vertices[0]], &b = p[t.vertices[1]], &c = p[t.vertices[2]];
  return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

double total_area(std::span<const Point> p, const std::vector<ShapeTriangle>& ts) {
  double sum = 0;
  for (const ShapeTriangle& t : ts) sum += triangle_area(p, t);
  return sum;
}

TEST(ShapePaint, SquareFillIsTwoTrianglesSharingAnUnflaggedDiagonal) {
  const std::vector<Point> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  PaintList list;
  paint_shape_fill(list, square, {1, 0, 0, 1}, {});
  ASSERT_EQ(list.instances.size(), 2u);
  for (const Instance& r : list.instances) {
    EXPECT_EQ(r.kind(), InstanceKind::triangle);
    EXPECT_EQ(std::popcount(static_cast<unsigned>(r.params.x)), 2);
    EXPECT_EQ(r.fill, (Vec4{1, 0, 0, 1}));
    EXPECT_EQ(r.params.z, 0.0f);
    EXPECT_EQ(r.params.w, 1.0f);
  }
  const auto ts = triangulate_polygon(square);
  EXPECT_DOUBLE_EQ(total_area(square, ts), 100);
}

TEST(ShapePaint, ConcaveCollinearAndClockwisePolygonsCoverTheirArea) {
  // An L-shaped hexagon: 4 triangles, 300 square units, no overlap.
  const std::vector<Point> l{{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}};
  auto ts = triangulate_polygon(l);
  EXPECT_EQ(ts.size(), 4u);
  EXPECT_DOUBLE_EQ(total_area(l, ts), 300);
  // The same turned the other way round.
  const std::vector<Point> cw(l.rbegin(), l.rend());
  EXPECT_DOUBLE_EQ(total_area(cw, triangulate_polygon(cw)), 300);
  // A collinear middle vertex on an edge.
  const std::vector<Point> c{{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}};
  ts = triangulate_polygon(c);
  EXPECT_DOUBLE_EQ(total_area(c, ts), 100);
  // A self-overlapping bow tie still gives n - 2 triangles.
  const std::vector<Point> bow{{0, 0}, {10, 10}, {10, 0}, {0, 10}, {5, 20}};
  EXPECT_EQ(triangulate_polygon(bow).size(), 3u);
}

TEST(ShapePaint, StrokesAreOneRecordPerSegment) {
  const std::vector<Point> pts{{0, 0}, {10, 0}, {10, 10}};
  PaintList list;
  paint_shape_stroke(list, pts, {0, 0, 1, 1}, 0.4f, false, false, {});
  ASSERT_EQ(list.instances.size(), 2u);
  const Instance& s = list.instances[0];
  EXPECT_EQ(s.kind(), InstanceKind::stroke_segment);
  EXPECT_EQ(s.params, (Vec4{0.2f, 5, 0, 1}));
  EXPECT_EQ(s.radii, (Vec4{0, 0, 10, 0}));
  EXPECT_EQ(s.rect, (Vec4{-1.5f, -1.5f, 13, 3}));
  list.clear();
  paint_shape_stroke(list, pts, {0, 0, 1, 1}, 0.4f, true, true, {});
  ASSERT_EQ(list.instances.size(), 3u);
  EXPECT_EQ(list.instances[2].radii, (Vec4{10, 10, 0, 0}));
  EXPECT_EQ(list.instances[2].params, (Vec4{0.2f, 5, 1, 1}));
}

TEST(ShapePaint, PlacementAndNearlyInvisibleItems) {
  const std::vector<Point> tri{{0, 0}, {1, 0}, {0, 1}};
  PaintList list;
  ShapePlacement at;
  at.offset = {100, 50};
  at.scale = {10, 20};
  at.clip = {0, 0, 400, 300};
  paint_shape_fill(list, tri, {1, 1, 1, 1}, at);
  ASSERT_EQ(list.instances.size(), 1u);
  EXPECT_EQ(list.instances[0].rect, (Vec4{100, 50, 10, 20}));
  EXPECT_EQ(list.instances[0].clip, at.clip);
  EXPECT_EQ(list.instances[0].params.x, 7.0f);
  // alpha x opacity = 0.0004: skipped.
  at.opacity = 0.0008f;
  list.clear();
  paint_shape_fill(list, tri, {1, 1, 1, 0.5f}, at);
  paint_shape_stroke(list, tri, {1, 1, 1, 0.5f}, 1, true, false, at);
  EXPECT_TRUE(list.instances.empty());
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(ShapePaint, AnElementsShapeIsPaintedAtItsSizeOrStretchedInItsBox) {
  // A 10 × 10 square framed as 10 × 10 in a 100 × 50 box at scale 2: at 2 px
  // per unit, centred; stretched, 20 × 10 px per unit from the corner.
  VectorShape shape;
  shape.items.emplace_back(FilledPath{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {1, 0, 0, 1}});
  shape.frame[2] = 10;
  shape.frame[3] = 10;
  const ShapePlacement at = shape_content_placement(shape, {0, 0, 200, 100}, 2);
  EXPECT_EQ(at.scale, (std::array<float, 2>{2, 2}));
  EXPECT_EQ(at.offset, (std::array<float, 2>{90, 40}));
  shape.sizing = ShapeSizing::stretch;
  const ShapePlacement stretched = shape_content_placement(shape, {5, 5, 200, 100}, 2);
  EXPECT_EQ(stretched.scale, (std::array<float, 2>{20, 10}));
  EXPECT_EQ(stretched.offset, (std::array<float, 2>{5, 5}));
  EXPECT_EQ(stretched.width_scale, 10);
  HubFixture f;
  f.commit([](Cx&) {
    VectorShape s;
    s.items.emplace_back(FilledPath{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, {1, 0, 0, 1}});
    s.items.emplace_back(StrokedPath{{{0, 0}, {10, 0}, {10, 10}}, {0, 0, 1, 1}, 1, true, false});
    return Element().key("root").fill().child(
        Element().key("icon").size(20, 20).shape_content(std::move(s)));
  });
  frame_tick(f.core(), 0, 1.0 / 60);
  // The fill first, then the closed stroke's three segments over it.
  std::string kinds;
  for (const Instance& r : f.core().paint.list.instances) {
    if (r.kind() == InstanceKind::triangle) kinds += 't';
    if (r.kind() == InstanceKind::stroke_segment) kinds += 's';
  }
  EXPECT_EQ(kinds, "ttsss");
}

// An element drawing its shape part way shows its strokes up to that part
// of their length: a two-segment line drawn a quarter shows one segment.
TEST(ShapePaint, AnElementsDrawProgressCutsItsStrokes) {
  float whole_first = 0;  // the first segment's width when drawn whole
  for (const auto& [progress, segments] :
       {std::pair{1.0f, 2u}, {0.75f, 2u}, {0.25f, 1u}, {0.0f, 0u}}) {
    SCOPED_TRACE(progress);
    HubFixture f;
    f.commit([progress](Cx&) {
      VectorShape s;
      s.items.emplace_back(StrokedPath{{{0, 0}, {10, 0}, {10, 10}}, {0, 0, 1, 1}, 1, false, false});
      return Element().key("root").fill().child(
          Element().key("check").size(20, 20).shape_content(std::move(s)).shape_progress(progress));
    });
    frame_tick(f.core(), 0, 1.0 / 60);
    std::vector<Instance> strokes;
    for (const Instance& r : f.core().paint.list.instances)
      if (r.kind() == InstanceKind::stroke_segment) strokes.push_back(r);
    ASSERT_EQ(strokes.size(), segments);
    if (progress == 1) whole_first = strokes[0].rect.z;
    if (progress == 0.25f) {
      EXPECT_LT(strokes[0].rect.z, whole_first);
    }
  }
}

}  // namespace
}  // namespace oskel
