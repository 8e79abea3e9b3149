#include "kiv-draw/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "draw_fixtures.h"

namespace kiv::draw {
namespace {

using testing::add;
using testing::item;

TEST(DrawGeometry, BentLineCurveHasSeventeenExactSamples) {
  EXPECT_EQ(curve_points({30, 40}, 0).size(), 2u);
  const auto points = curve_points({256, 0}, 16);
  ASSERT_EQ(points.size(), 17u);
  // Control point (128, 32): x = 2k(16−k)/256·128 + k²/256·256 = 16k, exactly.
  for (int k = 0; k <= 16; ++k) {
    EXPECT_EQ(points[k].x, float(16 * k)) << k;
    EXPECT_EQ(points[k].y, float(2 * k * (16 - k)) / 256 * 32) << k;
  }
  EXPECT_EQ(points[8].y, 16);  // the middle lies `bend` off the chord
  EXPECT_EQ(points[16], (Vec2{256, 0}));
  EXPECT_EQ(curve_points({0, 0}, 0.001f).size(), 17u);
  // A zero-length line takes its length as 1.
  EXPECT_NEAR(curve_midpoint({0, 0}, 2).y, 0, 1e-6);
  EXPECT_EQ(curve_midpoint({10, 4}, 0), (Vec2{5, 2}));
}

TEST(DrawGeometry, TextLayoutSplitsAtLineFeeds) {
  const DrawTextLayout empty = text_layout("", 20);
  ASSERT_EQ(empty.lines.size(), 1u);
  EXPECT_EQ(empty.width, 10);
  EXPECT_FLOAT_EQ(empty.height, 26.4f);
  const DrawTextLayout two = text_layout("Kiv\n", 20);
  ASSERT_EQ(two.lines.size(), 2u);
  EXPECT_EQ(two.lines[1].width, 0);
  EXPECT_FLOAT_EQ(two.height, 2 * 26.4f);
  EXPECT_GT(two.lines[0].width, 20);
  // Width grows with the size: font units scale linearly.
  EXPECT_NEAR(text_layout("Kiv", 40).lines[0].width, 2 * two.lines[0].width, 1e-3);
}

TEST(DrawGeometry, LocalBoundsOfEachKind) {
  struct Case {
    ItemShape kind;
    Rect expected;
  };
  const Case cases[] = {
      {Box{0, 0}, {0, 0, 1, 1}},
      {Circle{30, 0}, {0, 0, 30, 1}},
      {Line{{-10, 20}, 3, 0}, {-13, -3, 16, 26}},
      {Pen{}, {-3, -3, 6, 6}},
      {Pen{{{2, 4, 0.5f}, {12, -6, 0.5f}, {NAN, 1, 0.5f}}}, {-1, -9, 16, 16}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(item_local_bounds(item(1, c.kind)), c.expected) << c.kind.index();
  }
}

TEST(DrawGeometry, RotatedBoundsCoverTheTurnedCorners) {
  DrawItem box = item(1, Box{20, 10}, 100, 100);
  box.rotation = 3.14159265f / 2;
  const Rect b = item_bounds(box);
  EXPECT_NEAR(b.x, 105, 1e-4);
  EXPECT_NEAR(b.y, 95, 1e-4);
  EXPECT_NEAR(b.w, 10, 1e-4);
  EXPECT_NEAR(b.h, 20, 1e-4);
  box.rotation = NAN;
  EXPECT_EQ(item_bounds(box), Rect{});
}

TEST(DrawGeometry, HitTestFindsOutlinesAndTopItems) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{200, 200}, 0, 0));
  add(doc, item(2, Text{"note", 1}, 400, 0));
  add(doc, item(3, Circle{100, 100}, 0, 300));
  add(doc, item(4, Circle{0, 50}, 300, 300));
  DrawItem dot = item(5, Pen{{{0, 0, 0.5f}}}, 600, 600);
  dot.size = InkSize::large;
  add(doc, dot);
  add(doc, item(6, Box{50, 50}, 180, 180));
  struct Case {
    Vec2 at;
    std::optional<std::uint64_t> hit;
  };
  const Case cases[] = {
      {{100, 1}, 1},                        // on the box's top edge
      {{100, 100}, {}},                     // inside an unfilled box
      {{410, 20}, 2},                       // anywhere in a text box
      {{50, 350}, {}},                      // the middle of a ring
      {{0, 350}, 3},                        // on the ring
      {{300, 320}, {}},                     // a circle with no width
      {{613.8f, 600}, 5},                   // 0.9 × 6.5 + 8 = 13.85 away
      {{614, 600}, {}},   {{190, 199}, 6},  // both boxes pass: the later one is on top
  };
  for (const Case& c : cases) {
    EXPECT_EQ(doc_hit_test(doc, c.at), c.hit) << c.at.x << "," << c.at.y;
  }
  doc.zoom = 2;  // tolerance halves in document units
  EXPECT_EQ(doc_hit_test(doc, {613.8f, 600}), std::nullopt);
  EXPECT_EQ(doc_hit_test(doc, {609.8f, 600}), 5u);
}

TEST(DrawGeometry, PointBoxIsHitOnlyNearItsCorner) {
  DrawDoc doc = draw_new_doc(false);
  add(doc, item(1, Box{0, 0}, 50, 50));
  EXPECT_EQ(doc_hit_test(doc, {50, 61.9f}), 1u);
  EXPECT_EQ(doc_hit_test(doc, {50, 62.1f}), std::nullopt);
}

TEST(DrawGeometry, HandlesDependOnWhatIsSelected) {
  DrawDoc doc = draw_new_doc(false);
  doc.tool = DrawTool::select;
  add(doc, item(1, Line{{100, 0}, 0, 0}, 10, 10));
  DrawItem turned = item(2, Box{100, 50}, 200, 100);
  turned.rotation = 0.3f;
  add(doc, turned);
  DrawItem other = item(3, Box{50, 50}, 400, 100);
  other.rotation = 0.2f;
  add(doc, other);

  doc.selection = {1};
  EXPECT_EQ(handle_hit_test(doc, {110, 18}).kind, HandleHit::Kind::line_handle);
  EXPECT_EQ(handle_hit_test(doc, {110, 18}).index, gesture::LineHandleIndex::end);
  EXPECT_EQ(handle_hit_test(doc, {60, 10}).index, gesture::LineHandleIndex::bend);
  EXPECT_EQ(handle_hit_test(doc, {60, -12}).kind, HandleHit::Kind::none);  // no rotation handle

  doc.selection = {2};
  const Rect b = item_bounds(doc.items.at(2));
  const Vec2 rotate{b.x + b.w / 2, b.y - 22};
  EXPECT_EQ(handle_hit_test(doc, rotate).kind, HandleHit::Kind::rotate);
  EXPECT_EQ(handle_hit_test(doc, {b.x, b.y}).kind, HandleHit::Kind::none);

  doc.selection = {2, 3};
  const HandleHit corner = handle_hit_test(doc, {b.x + 3, b.y - 3});
  EXPECT_EQ(corner.kind, HandleHit::Kind::resize);
  EXPECT_TRUE(corner.left && corner.top && !corner.right && !corner.bottom);

  doc.selection = {7, 8};  // deleted items
  EXPECT_EQ(handle_hit_test(doc, {b.x, b.y}).kind, HandleHit::Kind::none);
  doc.selection = {2, 3};
  doc.tool = DrawTool::pen;
  EXPECT_EQ(handle_hit_test(doc, rotate).kind, HandleHit::Kind::none);
}

TEST(DrawGeometry, SegmentsTouchRectanglesOnlyWhenTheyCross) {
  const Rect r{0, 0, 10, 10};
  struct Case {
    Vec2 a, b;
    bool touches;
  };
  const Case cases[] = {
      {{5, 5}, {50, 50}, true},     // one end inside
      {{10, 5}, {20, 5}, true},     // an end on the edge
      {{-5, 5}, {15, 5}, true},     // straight through
      {{-5, 5}, {5, -3}, true},     // cuts the left and the top edge
      {{-5, 5}, {5, -5}, false},    // meets the rectangle only at its corner
      {{-1, 10}, {10, 21}, false},  // grazes the corner from outside
      {{-5, -1}, {15, -1}, false},  // passes above
  };
  for (const Case& c : cases) {
    EXPECT_EQ(segment_touches_rect(c.a, c.b, r), c.touches) << c.a.x << "," << c.a.y;
  }
}

TEST(DrawGeometry, MarqueeCatchesOutlinesNotBounds) {
  const DrawItem box = item(1, Box{200, 200}, 0, 0);
  EXPECT_TRUE(marquee_hits(box, {50, 50, 20, 20}));  // wholly inside: centre inside
  EXPECT_FALSE(marquee_hits(box, {300, 300, 20, 20}));
  const DrawItem diagonal = item(2, testing::straight_pen(0, 0, 100, 100, 10));
  EXPECT_FALSE(marquee_hits(diagonal, {70, 5, 20, 20}));  // inside the bounds, off the stroke
  EXPECT_TRUE(marquee_hits(diagonal, {40, 40, 5, 5}));
  DrawItem turned = diagonal;
  turned.rotation = 0.1f;
  EXPECT_TRUE(marquee_hits(turned, {70, 5, 20, 20}));  // rotated: bounds are enough
  EXPECT_TRUE(marquee_hits(item(3, Text{"x", 1}, 0, 0), {1, 1, 2, 2}));
  const DrawItem bent = item(4, Line{{100, 0}, 20, 0});
  EXPECT_TRUE(marquee_hits(bent, {45, 15, 10, 10}));
  EXPECT_FALSE(marquee_hits(bent, {45, -5, 10, 4}));
}

}  // namespace
}  // namespace kiv::draw
