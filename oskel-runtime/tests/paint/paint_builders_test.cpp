// The record builders: bands, backdrop and effect records, scaling a built
// record, gradient ends over a backdrop, and rectangle geometry.

#include "paint/paint_builders.h"

#include <cmath>
#include <optional>

#include <gtest/gtest.h>

#include "paint/box_shadow.h"

namespace oskel {
namespace {

// A 200 by 200 record from this helper leaves its uv unused, which is what allows push_banded to
// split it; the holed case below sets uv to forbid that.
Instance blurred(float w, float h) {
  return Instance::shadow({0, 0, w, h}, 0, {0, 0, 0, 0.5f}, 4);
}

TEST(PaintBuilders, BandsOnlyAroundAWindowOfAtLeast96Pixels) {
  struct Case {
    float window_width;
    size_t records;
  };
  for (const Case c : {Case{95, 1}, Case{96, 4}}) {
    PaintList list;
    // The window is given as left, top, right, bottom, so its right edge is 10 plus the tested
    // width. Its height stays at 140, so width alone decides between one record and four bands.
    push_banded(list, blurred(200, 200), {10, 10, 10 + c.window_width, 150}, 13);
    ASSERT_EQ(list.instances.size(), c.records) << c.window_width;
  }
  PaintList list;
  // Each band stores left, top, right, bottom in uv with the right edge negated: -213 stands for
  // 213, the 200 pixel quad plus the outset of 13, and the left band's -10 is the window's left
  // edge at 10. The top and bottom bands span the full width, so the side bands cover only y 20 to
  // 160.
  push_banded(list, blurred(200, 200), {10, 20, 150, 160}, 13);
  // top, left, right, bottom: together they tile the quad around the window.
  EXPECT_EQ(list.instances[0].uv, (Vec4{-13, -13, -213, 20}));
  EXPECT_EQ(list.instances[1].uv, (Vec4{-13, 20, -10, 160}));
  EXPECT_EQ(list.instances[2].uv, (Vec4{150, 20, -213, 160}));
  EXPECT_EQ(list.instances[3].uv, (Vec4{-13, 160, -213, 213}));
  // A record that already uses its uv is never split.
  Instance holed = blurred(200, 200);
  holed.uv = {1, 1, 100, 100};
  PaintList one;
  // This window split the plain record above, so the occupied uv is the only thing keeping this
  // one whole.
  push_banded(one, holed, {10, 20, 150, 160}, 13);
  EXPECT_EQ(one.instances.size(), 1u);
}

TEST(PaintBuilders, ABigShadowUnderAnOpaqueBoxLeavesItsInsideOut) {
  const BoxShadow shadow{0, 4, 16, 0, {0, 0, 0, 0.3f}, false};
  for (const bool band : {false, true}) {
    PaintList list;
    ShadowContext c{{50, 50, 300, 200}, {8, 8, 8, 8}, 1, 1, 1, false, {}, band, {}};
    push_box_shadow(list, shadow, c);
    EXPECT_EQ(list.instances.size(), band ? 4u : 1u);
  }
  // A small box keeps one record.
  PaintList list;
  // The flag that allows bands is on here, but a box 80 pixels wide has no room for a window of
  // 96.
  push_box_shadow(list, shadow, {{50, 50, 80, 40}, {8, 8, 8, 8}, 1, 1, 1, false, {}, true, {}});
  EXPECT_EQ(list.instances.size(), 1u);
}

TEST(PaintBuilders, BackdropKeepsRoundedCornersOnlyInsideTheClip) {
  ClipInput clip;
  clip.clip = {0, 0, 500, 500};
  struct Case {
    Vec4 rounded;
    bool keeps;
  };
  // The second rounded clip starts at x = -10, outside the square clip's left edge at 0, so the
  // record falls back to the square clip and drops the corners. A record has a single clip
  // rectangle, so it cannot express both.
  for (const Case c : {Case{{10, 10, 200, 200}, true}, Case{{-10, 10, 200, 200}, false}}) {
    PaintList list;
    const float r = push_backdrop_record(list, {20, 20, 100, 40}, {12, 12, 12, 12}, true, clip,
                                         RoundedClip{c.rounded, {6, 6, 6, 6}}, 20, 2, 1);
    const Instance& record = list.instances.at(0);
    EXPECT_EQ(record.kind(), InstanceKind::backdrop_blur);
    EXPECT_EQ(record.params.x, 40);
    EXPECT_EQ(record.radii.x, -12);
    EXPECT_EQ(r, -12);
    // fade.w carries the packed corner radii of the clip, and zero means square corners.
    EXPECT_EQ(record.fade.w != 0, c.keeps);
    EXPECT_EQ(record.clip.x, c.keeps ? 10 : 0);
  }
}

TEST(PaintBuilders, AHalfOpaqueEffectSlotSitsInItsOwnGroup) {
  PaintList list;
  // Three records already in the list show that the returned position is an index into the whole
  // list: the group opens at 3, the effect sits at 4 and the scope ends at 5.
  list.instances.resize(3);
  const auto [group, at] =
      push_effect_slot(list, {5, {1, 2, 3, 4}, true, 0x00020001u}, {0, 0, 50, 50}, {}, {}, 2, 0.5f);
  EXPECT_TRUE(group);
  EXPECT_EQ(at, 4u);
  ASSERT_EQ(list.instances.size(), 6u);
  EXPECT_EQ(list.instances[3].kind(), InstanceKind::layer_composite);
  EXPECT_EQ(list.instances[4].clip, kUnboundedClip);
  EXPECT_EQ(list.instances[4].border.x, 1);
  EXPECT_EQ(list.instances[4].border.y, 2);
  EXPECT_EQ(list.instances[4].params.z, 10);
  EXPECT_EQ(list.instances[5].kind(), InstanceKind::scope_end);
  PaintList opaque;
  // At full opacity no group is needed, so the effect record stands alone.
  EXPECT_FALSE(push_effect_slot(opaque, {}, {0, 0, 1, 1}, {}, {}, 1, 1).first);
  EXPECT_EQ(opaque.instances.size(), 1u);
}

// A turned layer takes the corners of the rounded clip in force; when that
// clip sticks out of the square clip, a plain layer keeps the square one.
TEST(PaintBuilders, ATurnedLayerKeepsTheRoundedClipAndTheSquareClipOutsideIt) {
  const Vec4 square{0, 0, 300, 300};
  struct Case {
    std::optional<RoundedClip> rounded;
    size_t records;
    Vec4 turned_clip;
  };
  const Vec4 radii{6, 6, 6, 6};
  // A rounded clip inside the square one is already their intersection, so one record is enough.
  // One that starts at x = -10 needs two nested layers, the outer cutting to the square and the
  // turned one to the rounded shape.
  for (const Case& c : {Case{std::nullopt, 1, square},
                        Case{RoundedClip{{10, 10, 200, 200}, radii}, 1, {10, 10, 200, 200}},
                        Case{RoundedClip{{-10, 10, 200, 200}, radii}, 2, {-10, 10, 200, 200}}}) {
    PaintList list;
    std::vector<LayerScopeEntry> scopes;
    ClipInput clip;
    clip.clip = square;
    clip.fade = {4, 0, 0, 0};
    open_turned_layer(list, scopes, 7, {20, 20, 50, 50}, 0.5f, {45, 45}, clip, c.rounded);
    ASSERT_EQ(list.instances.size(), c.records);
    ASSERT_EQ(scopes.size(), c.records);
    // The turned layer is pushed last in every case, so back() finds it with or without an outer
    // layer.
    const Instance& turned = list.instances.back();
    EXPECT_EQ(turned.kind(), InstanceKind::layer_composite);
    EXPECT_EQ(turned.turn_angle(), 0.5f);
    EXPECT_EQ(turned.clip, c.turned_clip);
    EXPECT_EQ(turned.fade.w, c.rounded ? pack_clip_radii(c.turned_clip, 6, 6, 6, 6) : 0u);
    if (c.records == 2) {
      const Instance& outer = list.instances[0];
      EXPECT_FALSE(outer.is_turned());
      EXPECT_EQ(outer.clip, square);
      EXPECT_EQ(outer.fade.w, 0u);
      EXPECT_NE(outer.fade.x, 0u) << "the edge fade stays with the square clip";
      EXPECT_EQ(turned.fade.x, 0u);
      // The list started empty, so the outer layer opened at record 0 and the turned one at record
      // 1.
      EXPECT_EQ(scopes[1].open_index, 1u);
    }
    // The subtree starts unclipped in the turned frame.
    EXPECT_EQ(clip.clip, kUnboundedClip);
    EXPECT_EQ(clip.corners, 0u);
  }
}

TEST(PaintBuilders, AStoredRecordIsPaintedAgainWhereItsFrameNowIs) {
  const Instance glyph = Instance::glyph({20, 30, 8, 10}, {1, 0.5f, 0, 1}, 0, 100, 200);
  PaintList list;
  paint_quad_from_frame(list, 0, glyph, {});
  ASSERT_EQ(list.instances.size(), 1u);
  EXPECT_EQ(list.instances[0].rect, glyph.rect);
  EXPECT_EQ(list.instances[0].uv.z, 0) << "an unmoved glyph samples as it did";

  StoredQuadPlacement moved;
  // A point moves by its distance from the old origin times the size factor, added to the new
  // origin: x is (20 - 10) * 2 + 110 = 130 and y is (30 - 20) * 2 + 40 = 60. The fill is
  // premultiplied, so opacity scales all four channels.
  moved.from = {10, 20};
  moved.to = {110, 40};
  moved.size_factor = 2;
  moved.opacity = 0.5f;
  moved.clip.clip = {0, 0, 300, 300};
  paint_quad_from_frame(list, 0, glyph, moved);
  ASSERT_EQ(list.instances.size(), 1u) << "the slot is written over";
  const Instance& placed = list.instances[0];
  EXPECT_EQ(placed.rect, (Vec4{130, 60, 16, 20}));
  EXPECT_EQ(placed.uv, (Vec4{100, 200, 8, 10})) << "the atlas footprint stays the painted one";
  EXPECT_EQ(placed.fill, (Vec4{0.5f, 0.25f, 0, 0.5f}));
  EXPECT_EQ(placed.clip, (Vec4{0, 0, 300, 300}));
  EXPECT_EQ(placed.fade, moved.clip.words());

  // Painted at scale 1, shown now at scale 2: the same points, twice the pixels.
  StoredQuadPlacement rescaled;
  rescaled.stored_scale = 1;
  rescaled.scale = 2;
  // Each origin is in pixels of its own scale, so 10, 20 at scale 1 is the same point as 20, 40 at
  // scale 2. The glyph's x becomes (20 - 10) * 2 + 20 = 40.
  rescaled.from = {10, 20};
  rescaled.to = {20, 40};
  paint_quad_from_frame(list, 1, glyph, rescaled);
  ASSERT_EQ(list.instances.size(), 2u) << "a slot at the end is appended";
  EXPECT_EQ(list.instances[1].rect, (Vec4{40, 60, 16, 20}));
  rescaled.stored_scale = 0;  // an unknown stored scale is not a division by zero
  paint_quad_from_frame(list, 1, glyph, rescaled);
  EXPECT_TRUE(std::isfinite(list.instances[1].rect.x));
}

TEST(PaintBuilders, GradientEndOverAnOpaqueBackdrop) {
  EXPECT_EQ(gradient_stop_colour({1, 0, 0, 0.5f}, 1, false, std::nullopt),
            (Vec4{0.5f, 0, 0, 0.5f}));
  // The premultiplied red, 0.5 at alpha 0.5, is laid over the blue, of which 1 - 0.5 remains, so
  // the result is opaque.
  const Vec4 over = gradient_stop_colour({1, 0, 0, 0.5f}, 1, false, Vec4{0, 0, 1, 1});
  EXPECT_EQ(over, (Vec4{0.5f, 0, 0.5f, 1}));
}

TEST(PaintBuilders, RectangleGeometry) {
  EXPECT_TRUE(rect_subtract({10, 10, 20, 20}, {0, 0, 30, 30}).empty());
  EXPECT_EQ(rect_subtract({0, 0, 10, 10}, {20, 20, 30, 30}), (std::vector<Vec4>{{0, 0, 10, 10}}));
  // The pieces come as top, bottom, left, right. The first two take the full width and the others
  // only y 10 to 20, so nothing overlaps: 300 + 300 + 100 + 100 is 900 less the hole's 100.
  EXPECT_EQ(
      rect_subtract({0, 0, 30, 30}, {10, 10, 20, 20}),
      (std::vector<Vec4>{{0, 0, 30, 10}, {0, 20, 30, 30}, {0, 10, 10, 20}, {20, 10, 30, 20}}));
  Turn quarter;
  // The matrix is read by rows, giving x' = 50 - y and y' = x. The corner 20, 10 lands on 40, 20,
  // so the bounds must be sorted again after the turn.
  quarter.matrix = {0, -1, 1, 0};  // 90 degrees
  quarter.offset = {50, 0};
  EXPECT_EQ(transform_rect_bounds(quarter, {0, 0, 20, 10}), (Vec4{40, 0, 50, 20}));
}

}  // namespace
}  // namespace oskel
