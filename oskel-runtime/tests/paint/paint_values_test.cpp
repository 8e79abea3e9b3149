// The paint build's value rules: colour output, pixel snapping, range
// remapping after an ellipsis, luminance levels, glyph quads, image fits.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "commit/ellipsis_remap.h"
#include "motion/paint_motion.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/paint_color.h"
#include "oskel-runtime/pixel_snap.h"
#include "oskel-runtime/pixels_content.h"
#include "oskel-runtime/text_paint.h"

namespace oskel {
namespace {

TEST(ColorOutput, EncodesOnlyWhenAskedAndPremultipliesByOpacity) {
  const Vec4 encoded = premultiplied_fill({0.5f, 0.5f, 0.5f, 1}, true, 1);
  EXPECT_NEAR(encoded.x, 0.7354f, 1e-4f);
  EXPECT_EQ(encoded.w, 1.0f);
  EXPECT_EQ(premultiplied_fill({0.5f, 0.5f, 0.5f, 1}, false, 1), (Vec4{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(premultiplied_fill({1, 1, 1, 1}, false, 0.5f), (Vec4{0.5f, 0.5f, 0.5f, 0.5f}));
}

TEST(PixelSnap, AxisRounding) {
  PixelSnapState state;
  SnapEdges r = snap_rect_plain(state, 1, {10.4f, 3.5f, 20.6f, 8.49f}, {0, 0}, nullptr, nullptr);
  EXPECT_EQ(r, (SnapEdges{10, 4, 21, 8}));
  r = snap_rect_plain(state, 1, {10.4f, 3.5f, 20.6f, 8.49f}, {0.6f, 0}, nullptr, nullptr);
  EXPECT_EQ(r.left, 11);
  EXPECT_EQ(r.right, 21);
  // Under half a pixel an axis keeps its edges; above it, at least one pixel.
  EXPECT_EQ(snap_axis(3.1f, 3.4f, 0), std::pair(3.1f, 3.4f));
  EXPECT_EQ(snap_axis(3.1f, 3.7f, 0), std::pair(3.0f, 4.0f));
  EXPECT_EQ(snap_axis(2.5f, 7.5f, 0), std::pair(3.0f, 8.0f));  // .5 rounds up
  // The origin's rounding moves the box too, halves up on either side of 0.
  EXPECT_EQ(snap_axis(10.4f, 20.6f, 0.5f), std::pair(11.0f, 21.0f));
  EXPECT_EQ(snap_axis(10.4f, 20.6f, -0.5f), std::pair(11.0f, 21.0f));
  EXPECT_EQ(snap_axis(10.3f, 10.9f, 0), std::pair(10.0f, 11.0f));  // at least one pixel
}

// A box at rest that grows or shrinks evenly about its centre keeps the
// last frame's pixel edges, each moved by the same whole number of pixels;
// anything else is rounded afresh.
TEST(PixelSnap, AnEvenlyResizingBoxHoldsItsEdges) {
  struct Case {
    const char* name;
    std::array<float, 2> raw_then, snapped_then, now;
    std::pair<float, float> expected;
  };
  const Case cases[] = {
      {"shrinks by a pixel's worth: t = 1",
       {100.2f, 119.8f},
       {100, 120},
       {100.6f, 119.4f},
       {101, 119}},
      {"shrinks a little: t = 0", {100.2f, 119.8f}, {100, 120}, {100.4f, 119.6f}, {100, 120}},
      {"one edge moved: rounded afresh",
       {100.2f, 119.8f},
       {100, 120},
       {100.5f, 119.8f},
       {101, 120}},
      {"would fall under a pixel", {10.2f, 11.8f}, {10, 12}, {10.7f, 11.3f}, {11, 12}},
      {"fractional edges then", {10.2f, 20.8f}, {10.2f, 20.8f}, {10.4f, 20.6f}, {10, 21}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PixelSnapState state;
    SnapRecord previous;
    previous.present = true;
    previous.raw = {c.raw_then[0], 0, c.raw_then[1], 8};
    previous.snapped = {c.snapped_then[0], 0, c.snapped_then[1], 8};
    SnapRecord record;
    const SnapEdges r =
        snap_rect_plain(state, 1, {c.now[0], 0, c.now[1], 8}, {0, 0}, nullptr, &record, &previous);
    EXPECT_EQ(std::pair(r.left, r.right), c.expected);
    EXPECT_EQ(std::pair(record.snapped.left, record.snapped.right), c.expected);
    EXPECT_EQ(record.raw.left, c.now[0]);
  }
  // Held edges are relative to the origin and move with its rounding.
  SnapRecord previous{.present = true,
                      .raw = {100.2f, 0, 119.8f, 8},
                      .snapped = {100, 0, 120, 8},
                      .correction = {}};
  PixelSnapState state;
  EXPECT_EQ(
      snap_rect_plain(state, 1, {101.1f, 0, 119.9f, 8}, {0.5f, 0}, nullptr, nullptr, &previous),
      (SnapEdges{102, 0, 120, 8}));
  // A record that was still blending onto its pixels holds nothing.
  previous.correction = {0.25f, 0, 0.25f, 0};
  EXPECT_EQ(snap_rect_plain(state, 1, {100.4f, 0, 119.6f, 8}, {0, 0}, nullptr, nullptr, &previous),
            (SnapEdges{100, 0, 120, 8}));
  EXPECT_EQ(snap_rect_plain(state, 1, {100.6f, 0, 119.4f, 8}, {0, 0}, nullptr, nullptr, &previous),
            (SnapEdges{101, 0, 119, 8}));
}

// Frame after frame, a box shrinking about its centre by a fifth of a pixel
// on each side stays centred on the same pixel column, where rounding each
// frame afresh lets one edge jump a frame before the other.
TEST(PixelSnap, ABoxShrinkingAboutItsCentreStaysCentredFrameAfterFrame) {
  PixelSnapState state;
  PixelSnapState fresh;
  SnapRecord previous;
  int lopsided_fresh = 0;
  for (int frame = 0; frame < 20; ++frame) {
    snap_frame_begin(state, {800, 600}, frame / 60.0);
    const float inset = 0.2f * static_cast<float>(frame);
    const SnapEdges rect{100.3f + inset, 0, 139.7f - inset, 8};
    SnapRecord record;
    const SnapEdges r = snap_node_rect(state, 1, nullptr, rect, rect, {0, 0}, 1, 0, nullptr,
                                       &record, frame > 0 ? &previous : nullptr);
    previous = record;
    EXPECT_EQ(r.left - 100, 140 - r.right) << "frame " << frame;
    const SnapEdges plain = snap_rect_plain(fresh, 1, rect, {0, 0}, nullptr, nullptr);
    if (plain.left - 100 != 140 - plain.right) ++lopsided_fresh;
  }
  EXPECT_GT(lopsided_fresh, 0);  // the case the hold is for
}

// The paint build's snapping keeps each node's record for the next frame
// itself: a box its layout shrinks about the centre stays centred, and a
// frame it was not painted in starts it afresh.
TEST(PixelSnap, ThePaintBuildHoldsWhatItSnappedTheFrameBefore) {
  PixelSnapState state;
  const auto paint = [&](float inset) {
    const Vec4 r{100.3f + inset, 0, 39.4f - 2 * inset, 8};
    PaintMotion motion;
    motion.rect = r;
    motion.layout = r;
    return snap_paint_rect(state, 7, motion, true, nullptr, nullptr);
  };
  for (int frame = 0; frame < 12; ++frame) {
    snap_frame_begin(state, {800, 600}, frame / 60.0);
    const SnapEdges r = paint(0.2f * static_cast<float>(frame));
    EXPECT_EQ(r.left - 100, 140 - r.right) << "frame " << frame;
  }
  snap_frame_begin(state, {800, 600}, 1.0);  // a frame without the node
  snap_frame_begin(state, {800, 600}, 1.1);
  EXPECT_EQ(paint(0.2f), (SnapEdges{101, 0, 140, 8}));  // rounded afresh
}

TEST(PixelSnap, CentredChildKeepsEqualInsets) {
  PixelSnapState state;
  SnapRecord parent;
  const SnapEdges p = snap_rect_plain(state, 1, {0, 0, 10, 10}, {0, 0}, nullptr, &parent);
  ASSERT_EQ(p, (SnapEdges{0, 0, 10, 10}));
  // 5 px wide and centred: plain rounding would give [3, 8) (insets 3 and 2).
  const SnapEdges c = snap_rect_plain(state, 2, {2.5f, 2.5f, 7.5f, 7.5f}, {0, 0}, &parent, nullptr);
  EXPECT_EQ(c.left - p.left, p.right - c.right);
  EXPECT_EQ(c.top - p.top, p.bottom - c.bottom);
}

// While a parent blends onto its pixels, a child centred in it follows
// where the parent is drawn, keeping equal insets all the way; when the
// parent lands, the child is where plain snapping puts it.
TEST(PixelSnap, ACentredChildFollowsItsBlendingParent) {
  const SnapEdges layout{0.3f, 0, 20.3f, 20};
  const SnapEdges child_layout{7.8f, 0, 12.8f, 20};  // 5 px, centred
  for (const float away : {0.2f, 0.5f, 0.8f}) {
    SCOPED_TRACE(away);
    // The parent rests at its layout place, then moves `away` from it.
    PixelSnapState state;
    snap_frame_begin(state, {800, 600}, 0);
    snap_track_motion(state, 1, layout, layout, {0, 0}, false);
    snap_frame_begin(state, {800, 600}, 0.016);
    const SnapEdges at{layout.left + away, 0, layout.right + away, 20};
    const uint32_t index = snap_track_motion(state, 1, at, layout, {0, 0}, false).index;
    SnapRecord parent;
    const SnapEdges p =
        snap_node_rect(state, 1, nullptr, at, layout, {0, 0}, 1, index, nullptr, &parent);
    ASSERT_TRUE(parent.present);
    EXPECT_TRUE(parent.blending());
    const SnapEdges child{child_layout.left + away, 0, child_layout.right + away, 20};
    SnapRecord record;
    const SnapEdges c = snap_rect_plain(state, 2, child, {0, 0}, &parent, &record);
    EXPECT_NEAR(c.left - p.left, p.right - c.right, 1e-4);
    EXPECT_TRUE(record.blending());
    EXPECT_NEAR(std::round(c.right - c.left), c.right - c.left, 1e-4);  // whole pixels wide
  }
  // At rest: the same as plain snapping against the snapped parent.
  PixelSnapState state;
  snap_frame_begin(state, {800, 600}, 0);
  SnapRecord parent;
  snap_node_rect(state, 1, nullptr, layout, layout, {0, 0}, 1, 0, nullptr, &parent);
  EXPECT_FALSE(parent.blending());
  SnapRecord plain_parent;
  snap_rect_plain(state, 1, layout, {0, 0}, nullptr, &plain_parent);
  EXPECT_EQ(snap_rect_plain(state, 2, child_layout, {0, 0}, &parent, nullptr),
            snap_rect_plain(state, 2, child_layout, {0, 0}, &plain_parent, nullptr));
}

// A node snapped relative to a reference that lies between pixels keeps a
// whole-pixel distance from where the reference is drawn, so it moves with
// it smoothly; with the reference on its pixels it is snapped plainly.
TEST(PixelSnap, RelativeSnappingFollowsItsReference) {
  PixelSnapState state;
  snap_frame_begin(state, {800, 600}, 0);
  const SnapEdges rect{12.3f, 4.6f, 30.7f, 9.2f};
  const SnapReference resting{{10, 0, 40, 20}, {}, 1};
  EXPECT_EQ(snap_rect_relative(state, 1, resting, rect, {0, 0}, nullptr, nullptr),
            snap_rect_plain(state, 2, rect, {0, 0}, nullptr, nullptr));
  // The reference slides from 10 to 11 while the node is carried with it.
  SnapEdges before;
  for (int step = 0; step <= 16; ++step) {
    SCOPED_TRACE(step);
    const float d = step / 16.0f;
    const SnapReference moving{{10 + d, 0, 40 + d, 20}, {d, 0, d, 0}, 1};
    const SnapEdges moved{rect.left + d, rect.top, rect.right + d, rect.bottom};
    SnapRecord record;
    const SnapEdges r = snap_rect_relative(state, 1, moving, moved, {0, 0}, nullptr, &record);
    if (d > 1.0f / 64) {
      // A whole number of pixels from the reference's drawn edges.
      EXPECT_FLOAT_EQ(r.left - moving.rect.left, 2);
      EXPECT_FLOAT_EQ(r.right - moving.rect.right, -9);
      // Between pixels until the reference lands on its next ones.
      EXPECT_EQ(record.blending(), step < 16);
    }
    EXPECT_EQ(r.top, 5);  // an edge whose reference rests lands on pixels
    if (step > 0) {
      EXPECT_LE(std::fabs(r.left - before.left), 1.0f / 16 + 1e-5f);
    }
    before = r;
    // The same inputs give the same rectangle, from the cache.
    EXPECT_EQ(snap_rect_relative(state, 1, moving, moved, {0, 0}, nullptr, nullptr), r);
  }
  // The cache entry goes 120 frames after its last use; plain snapping of
  // the node drops it at once.
  EXPECT_EQ(state.relative.count(1), 1u);
  for (int i = 0; i < 120; ++i) snap_frame_begin(state, {800, 600}, 0);
  EXPECT_EQ(state.relative.count(1), 0u);
  snap_rect_relative(state, 1, resting, rect, {0, 0}, nullptr, nullptr);
  snap_rect_plain(state, 1, rect, {0, 0}, nullptr, nullptr);
  EXPECT_EQ(state.relative.count(1), 0u);
}

// The rounding follows `follow` of a change of the offset since the node's
// motion was recorded.
TEST(PixelSnap, TheFollowFactorSaysHowMuchOfAnOffsetChangeIsFollowed) {
  const SnapEdges at{10.4f, 0, 20.4f, 10};
  for (const auto& [follow, left] : {std::pair{0.0f, 10.0f}, std::pair{1.0f, 11.0f}}) {
    SCOPED_TRACE(follow);
    PixelSnapState state;
    snap_frame_begin(state, {800, 600}, 0);
    const uint32_t index = snap_track_motion(state, 1, at, at, {0, 0}, false).index;
    EXPECT_EQ(
        snap_node_rect(state, 1, nullptr, at, at, {0.6f, 0}, follow, index, nullptr, nullptr).left,
        left);
  }
}

TEST(PixelSnap, DistanceFromLayoutWeakensSnapping) {
  PixelSnapState state;
  snap_frame_begin(state, {800, 600}, 0);
  const SnapEdges layout{10.3f, 0, 20.3f, 10};
  // 1/16 px away: snapped fully.
  const SnapEdges near{10.3f + 1.0f / 16, 0, 20.3f + 1.0f / 16, 10};
  EXPECT_EQ(snap_node_rect(state, 1, nullptr, near, layout, {0, 0}, 1, 0, nullptr, nullptr).left,
            10);
  // 0.5 px away: 0.533 of the way.
  const SnapEdges half{10.8f, 0, 20.8f, 10};
  const float moved =
      snap_node_rect(state, 1, nullptr, half, layout, {0, 0}, 1, 0, nullptr, nullptr).left;
  EXPECT_NEAR((10.8f - moved) / (10.8f - 10.0f), 0.5333f, 1e-3f);
  // 1 px away: untouched.
  const SnapEdges far{11.3f, 0, 21.3f, 10};
  EXPECT_EQ(snap_node_rect(state, 1, nullptr, far, layout, {0, 0}, 1, 0, nullptr, nullptr), far);
}

TEST(PixelSnap, SettleRampAfterMotion) {
  EXPECT_FLOAT_EQ(snap_settle_ramp(0.05, false), 0.5f);
  EXPECT_FLOAT_EQ(snap_settle_ramp(0.1, false), 1.0f);
  EXPECT_FLOAT_EQ(snap_settle_ramp(0, true), 1.0f);

  PixelSnapState state;
  const auto frame = [&](double t, float x) {
    snap_frame_begin(state, {800, 600}, t);
    const SnapEdges r{x, 0, x + 10, 10};
    return snap_track_motion(state, 7, r, r, {0, 0}, false);
  };
  frame(0, 0);
  frame(0.016, 1.0f / 200);  // 1/200 px counts as moving
  EXPECT_EQ(state.records.back().settle, 0.0f);
  frame(0.032, 1.0f / 200 + 1.0f / 512);  // 1/512 px counts as resting
  EXPECT_FLOAT_EQ(state.records.back().settle, snap_settle_ramp(0.016, false));
  frame(0.016 + 0.05, 1.0f / 200 + 1.0f / 512);
  EXPECT_FLOAT_EQ(state.records.back().settle, 0.5f);
  frame(0.016 + 0.1, 1.0f / 200 + 1.0f / 512);
  EXPECT_FLOAT_EQ(state.records.back().settle, 1.0f);
}

// A node away from its layout place (on its way somewhere) that starts to
// move again keeps the rounding it had while resting, fading as it gets
// further from where it started.
TEST(PixelSnap, ANodeStartingToMoveCarriesItsRoundingAndThenLetsGo) {
  PixelSnapState state;
  const SnapEdges layout{300, 0, 310, 10};  // far: no pull towards it
  const auto frame = [&](double t, float x) {
    snap_frame_begin(state, {800, 600}, t);
    const SnapEdges at{x, 0, x + 10, 10};
    const uint32_t index = snap_track_motion(state, 5, at, layout, {0, 0}, false).index;
    return snap_node_rect(state, 5, nullptr, at, layout, {0, 0}, 1, index, nullptr, nullptr);
  };
  EXPECT_EQ(frame(0, 10.3f).left, 10.0f);  // resting: whole pixels
  // 0.1 px on, the rounding it had (-0.3) is carried, 0.9 close: 10.4 - 0.27.
  EXPECT_NEAR(frame(1, 10.4f).left, 10.13f, 1e-4f);
  ASSERT_EQ(state.motion.at(5).anchors[0].weight, 1.0f);
  // A pixel and more from where it started, nothing is carried.
  frame(1.016, 12.0f);
  EXPECT_FLOAT_EQ(frame(1.032, 14.2f).left, 14.2f);
  // Resting again, the anchors go once the settle ramp is over.
  frame(1.048, 14.2f);
  frame(1.2, 14.2f);
  EXPECT_EQ(state.motion.at(5).anchors[0].weight, 0.0f);
}

TEST(PixelSnap, EntriesLive120FramesAfterLastUse) {
  PixelSnapState state;
  const SnapEdges r{0, 0, 10, 10};
  snap_frame_begin(state, {800, 600}, 0);
  snap_track_motion(state, 1, r, r, {0, 0}, false);
  for (int i = 0; i < 119; ++i) snap_frame_begin(state, {800, 600}, 0);
  EXPECT_EQ(state.motion.count(1), 1u);
  snap_frame_begin(state, {800, 600}, 0);
  EXPECT_EQ(state.motion.count(1), 0u);
}

TEST(EllipsisRemap, CutTenToTwenty) {
  struct Case {
    uint32_t s, e, want_s, want_e;
  };
  const Case cases[] = {{2, 8, 2, 8},   {25, 30, 18, 23}, {5, 25, 5, 18},
                        {5, 15, 5, 13}, {15, 25, 13, 18}, {12, 18, 0, 0},
                        {10, 20, 0, 0}, {5, 10, 5, 10},   {20, 22, 13, 15}};
  for (const Case& c : cases) {
    const auto [s, e] = ellipsis_remap_range(10, 20, c.s, c.e);
    if (c.want_s == c.want_e) {
      EXPECT_GE(s, e) << c.s << ".." << c.e;
    } else {
      EXPECT_EQ(s, c.want_s) << c.s << ".." << c.e;
      EXPECT_EQ(e, c.want_e) << c.s << ".." << c.e;
    }
  }
  struct Range {
    uint32_t start, end;
    int tag;
  };
  const auto kept =
      ellipsis_remap_list<Range>(10, 20, {{2, 8, 1}, {12, 18, 2}, {7, 7, 3}, {25, 30, 4}});
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[1].tag, 4);
  EXPECT_EQ(kept[1].start, 18u);
}

// Glyphs name their run by its index in the cut layout's run list, which
// keeps every run: the paint's runs must keep them too.
TEST(EllipsisRemap, RunsKeepTheirPlacesAndTheOtherListsLoseWhatIsGone) {
  std::vector<StyleRun> runs(3);
  for (int i = 0; i < 3; ++i) {
    runs[i].start = 5 * i;
    runs[i].end = 5 * i + 5;
  }
  const std::vector<StyleRun> shown = ellipsis_remap_runs(4, 11, runs);
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ((std::pair{shown[0].start, shown[0].end}), (std::pair{0u, 7u}));
  EXPECT_GE(shown[1].start, shown[1].end);
  EXPECT_EQ((std::pair{shown[2].start, shown[2].end}), (std::pair{7u, 11u}));
  EXPECT_TRUE(ellipsis_remap_runs(4, 11, {}).empty());

  const std::vector<StrikeSpan> strikes =
      ellipsis_remap_ranges(10, 20, {{2, 8, {}}, {12, 18, {}}, {20, 22, {}}, {9, 9, {}}});
  ASSERT_EQ(strikes.size(), 2u);
  EXPECT_EQ((std::pair{strikes[1].start, strikes[1].end}), (std::pair{13u, 15u}));
  const std::vector<BorderSpan> borders = ellipsis_remap_spans(10, 20, {{15, 25, {}, 1}});
  ASSERT_EQ(borders.size(), 1u);
  EXPECT_EQ((std::pair{borders[0].start, borders[0].end}), (std::pair{13u, 18u}));
  TextDecoration inside;
  inside.start = 12;
  inside.end = 18;
  EXPECT_TRUE(ellipsis_remap_styles(10, 20, {inside}).empty());
}

TEST(LuminanceLevels, OnePerRunAfterTheDefault) {
  EXPECT_EQ(luminance_level({1, 1, 1, 1}), 4);
  EXPECT_EQ(luminance_level({0, 0, 0, 1}), 0);
  EXPECT_EQ(luminance_level({0.5f, 0.5f, 0.5f, 1}), 2);
  std::vector<StyleRun> runs(2);
  runs[0].color = Color{0, 0, 0, 1};
  std::vector<uint8_t> levels;
  text_run_luminance_levels(levels, {1, 1, 1, 1}, runs);
  EXPECT_EQ(levels, (std::vector<uint8_t>{4, 0, 4}));
}

TEST(GlyphQuads, PagesCullingAndColour) {
  std::vector<GlyphQuad> quads(4);
  quads[0].y = 10;
  quads[0].rect = {5, 2050, 8, 9};  // page 1, row 2
  quads[1].y = 90;                  // entirely below the clip
  quads[1].rect = {0, 2047.5f, 8, 9};
  quads[2].y = -9;  // touches the clip's top edge only
  quads[2].rect = {0, 0, 8, 9};
  quads[3].x = -5000;  // far to the left: still drawn
  quads[3].y = 20;
  quads[3].rect = {0, 2047.5f, 8, 9};
  GlyphQuadInstances it{quads, {0, 0, 100, 40}, 2, {0.5f, 0.5f, 0.5f, 0.5f},
                        true,  {0, 0, 100, 40}, 2};
  const std::optional<Instance> a = it.next();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind(), InstanceKind::glyph);
  EXPECT_EQ(a->glyph_page(), 1u);
  EXPECT_EQ(a->uv.y, 2.0f);
  EXPECT_NEAR(a->fill.x, 0.368f, 1e-3f);
  EXPECT_EQ(a->fill.w, 0.5f);
  EXPECT_EQ(a->clip, (Vec4{0, 0, 200, 80}));
  const std::optional<Instance> b = it.next();
  ASSERT_TRUE(b);
  EXPECT_EQ(b->rect.x, -5000);
  EXPECT_EQ(b->glyph_page(), 0u);
  EXPECT_EQ(b->uv.y, 2047.5f);
  EXPECT_FALSE(it.next());
}

// A text's glyph quads: a mask becomes a tinted glyph, a colour image (an
// emoji) an image record at the alpha of the text's colour, and an image
// the cache no longer holds nothing.
TEST(GlyphQuads, ColourImagesTakeTheTextsAlpha) {
  ImageAtlas atlas;
  ColorGlyphPixels glyphs;
  ColorGlyphCache colors;
  auto image = std::make_shared<GlyphImage>();
  image->width = 4;
  image->height = 3;
  image->rgba.assign(4 * 3 * 4, 200);
  colors.images.push_back(image);
  GlyphQuad emoji;
  emoji.x = 7;
  emoji.y = 5;
  emoji.rect = {4, 3, 0, 0};
  emoji.image = 1;
  const Vec4 fill{0.3f, 0.3f, 0.3f, 0.6f};
  const std::optional<Instance> drawn = text_glyph_instance(emoji, atlas, glyphs, colors, fill, {});
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->kind(), InstanceKind::image);
  EXPECT_EQ(drawn->rect, (Vec4{7, 5, 4, 3}));
  EXPECT_NEAR(drawn->fill.w, 0.6f, 1e-6f);
  EXPECT_EQ(drawn->uv.z, 4.0f);  // the entry's texel rectangle
  EXPECT_EQ(drawn->uv.w, 3.0f);
  GlyphQuad mask;
  mask.rect = {5, 2050, 8, 9};
  const std::optional<Instance> glyph = text_glyph_instance(mask, atlas, glyphs, colors, fill, {});
  ASSERT_TRUE(glyph);
  EXPECT_EQ(glyph->kind(), InstanceKind::glyph);
  EXPECT_EQ(glyph->glyph_page(), 1u);
  EXPECT_EQ(glyph->fill, fill);
  emoji.image = 2;
  EXPECT_FALSE(text_glyph_instance(emoji, atlas, glyphs, colors, fill, {}));
}

TEST(ImageFit, ContainUnderOnePixelDrawsNothing) {
  const ImagePlacement contain{ImageFit::contain, false, 1, 1};
  EXPECT_FALSE(image_fit(contain, {0, 0, 0.5f, 40}, 10, 10, 1));
  EXPECT_FALSE(image_fit(contain, {0, 0, 40, 0.9f}, 10, 10, 1));
}

// A covering image keeps its box and samples the middle of its texels; its
// corners are no rounder than half its shorter side.
TEST(ImageFit, ACoveringImageSamplesTheMiddleOfItsTexels) {
  ImageAtlas atlas;
  const Pixels pixels = pixels_new();
  pixels_set_rgba(pixels, 40, 10, std::vector<uint8_t>(40 * 10 * 4, 255));
  ImagePaint at;
  at.rect = {5, 5, 20, 10};
  at.radii = {8, 8, 8, 8};
  at.placement.fit = ImageFit::cover;
  const auto cover = pixels_instance(atlas, pixels_content(pixels), at);
  ASSERT_TRUE(cover);
  EXPECT_EQ(cover->rect, at.rect);
  EXPECT_EQ(cover->radii, (Vec4{5, 5, 5, 5}));
  const AtlasEntry& placed = atlas.entries.begin()->second;
  EXPECT_EQ(cover->uv, (Vec4{float(placed.x) + 10, float(placed.y), 20, 10}));
  at.placement.fit = ImageFit::fill;
  const auto fill = pixels_instance(atlas, pixels_content(pixels), at);
  ASSERT_TRUE(fill);
  EXPECT_EQ(fill->radii, at.radii);
  EXPECT_EQ(fill->uv, (Vec4{float(placed.x), float(placed.y), 40, 10}));
}

TEST(ImageFit, EachFitPlacesTheImageAndThePartOfItShown) {
  struct Case {
    ImagePlacement placement;
    Vec4 rect;
    float width, height, snap;
    Vec4 dest, source;
  };
  const Case cases[] = {
      // Fill stretches the whole image over the box.
      {{ImageFit::fill, false, 1, 1}, {5, 5, 40, 20}, 10, 10, 1, {5, 5, 40, 20}, {0, 0, 1, 1}},
      // Contain: whole inside, centred, or at the end.
      {{ImageFit::contain, false, 1, 1}, {0, 0, 40, 20}, 10, 10, 1, {10, 0, 20, 20}, {0, 0, 1, 1}},
      {{ImageFit::contain, false, 2, 2}, {0, 0, 40, 20}, 10, 10, 1, {20, 0, 20, 20}, {0, 0, 1, 1}},
      // Snapped onto whole pixels: 30 x 10 in 41 x 20 is 41 x 13.67, at y 3.17.
      {{ImageFit::contain, false, 1, 1}, {0, 0, 41, 20}, 30, 10, 1, {0, 3, 41, 14}, {0, 0, 1, 1}},
      {{ImageFit::contain, false, 1, 1},
       {0, 0, 41, 20},
       30,
       10,
       0,
       {0, 3.1666f, 41, 13.6667f},
       {0, 0, 1, 1}},
      // Cover keeps the box and shows the middle half of a square image.
      {{ImageFit::cover, false, 1, 1},
       {0, 0, 40, 20},
       10,
       10,
       1,
       {0, 0, 40, 20},
       {0, 0.25f, 1, 0.75f}},
      {{ImageFit::cover, false, 0, 0}, {0, 0, 40, 20}, 10, 10, 1, {0, 0, 40, 20}, {0, 0, 1, 0.5f}},
      // At its own size: cut to the box, the rest of the box left empty.
      {{ImageFit::contain, true, 1, 2},
       {0, 0, 40, 20},
       10,
       30,
       1,
       {15, 0, 10, 20},
       {0, 1.0f / 3, 1, 1}},
  };
  const auto parts = [](const Vec4& v) { return std::array{v.x, v.y, v.z, v.w}; };
  for (const Case& c : cases) {
    const auto fit = image_fit(c.placement, c.rect, c.width, c.height, c.snap);
    ASSERT_TRUE(fit);
    for (size_t k = 0; k < 4; ++k) {
      EXPECT_NEAR(parts(fit->rect)[k], parts(c.dest)[k], 1e-3f) << int(c.placement.fit) << k;
      EXPECT_NEAR(parts(fit->source)[k], parts(c.source)[k], 1e-5f) << int(c.placement.fit) << k;
    }
  }
}

}  // namespace
}  // namespace oskel

#include "oskel-runtime/motion_sampling.h"

namespace oskel {
namespace {

TEST(MotionSampling, FlightProgressFromItsCurve) {
  FlightProgress flight;
  flight.base = 1.4f;
  EXPECT_EQ(motion_curve_value_at(flight, false, 5), 1.0f);  // settled: the base, clamped
  // A tween from displacement -1 over 0.2 s: half way at 0.1 s; before the
  // start it reads the start.
  flight.base = 1;
  flight.curve = curve_start(transition_tween(0.2f, {}), 2.0, -1, 0, 1e-4f, 1e-4f);
  EXPECT_NEAR(motion_curve_value_at(flight, false, 2.1), 0.5f, 1e-4f);
  EXPECT_EQ(motion_curve_value_at(flight, false, 1.0), 0.0f);
  EXPECT_EQ(motion_curve_value_at(flight, false, 9.0), 1.0f);
  // Reduced motion: 0.15 s from the fade start, whatever the curve.
  flight.fade_start = 3;
  EXPECT_FLOAT_EQ(motion_curve_value_at(flight, true, 3.075), 0.5f);
  EXPECT_EQ(motion_curve_value_at(flight, true, 3.15), 1.0f);
  // A spring from the end on is exactly the base.
  flight.base = 0.25f;
  flight.curve = curve_start(transition_spring(0.3f, 0.2f), 0, -1, 0, 1e-4f, 1e-4f);
  EXPECT_EQ(motion_curve_value_at(flight, false, flight.curve.end), 0.25f);
  EXPECT_LT(motion_curve_value_at(flight, false, 0.01), 0.25f);
}

MotionCurve made_curve(CurveKind kind, std::array<float, 6> p, double end) {
  MotionCurve c;
  c.kind = kind;
  c.p = p;
  c.start = 0;
  c.end = end;
  return c;
}

TEST(MotionSampling, CurvesThatEndStopAndCurvesThatHoldKeepTheirLastValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    MotionCurve curve;
    float base;
    double t;
    float expected;
  };
  const Case cases[] = {
      {"decay running", made_curve(CurveKind::decay, {-0.25f, 2, 0, 0, 0, 0}, 1), 0.5f, 0.5,
       0.5f - 0.25f * std::exp(-1.0f)},
      {"decay at its end", made_curve(CurveKind::decay, {-0.25f, 2, 0, 0, 0, 0}, 1), 0.5f, 1, 0.5f},
      // A cubic holds its value at the duration instead of dropping to 0.
      {"cubic past its duration", made_curve(CurveKind::hermite, {0.2f, 1, 0, 0, 0.5f, 0}, 0.5), 0,
       3, 0.7f},
      {"cubic without a duration", made_curve(CurveKind::hermite, {0.2f, 1, 0, 0, nan, 0}, 0.5), 0,
       0.6, 0.8f},
      // A spring that overflows reads as the nearer end of the range.
      {"spring overflowing up", made_curve(CurveKind::overdamped, {1, 0, 100, 0, 0, 0}, 10), 0.5f,
       1, 1.0f},
      {"spring overflowing down", made_curve(CurveKind::overdamped, {-1, 0, 100, 0, 0, 0}, 10),
       0.5f, 1, 0.0f},
  };
  for (const Case& c : cases) {
    FlightProgress flight;
    flight.curve = c.curve;
    flight.base = c.base;
    EXPECT_NEAR(motion_curve_value_at(flight, false, c.t), c.expected, 1e-5f) << c.what;
  }
}

TEST(MotionSampling, WhenALoopStillNeedsFrames) {
  LoopTrack once = loop_track_new();
  once.spec = {Sequence{}, 2.0, 0};
  once.origin = 1;
  struct Case {
    double t;
    bool live;
  };
  for (const Case c : {Case{0.5, false}, Case{1.0, true}, Case{2.9, true}, Case{3.0, false}}) {
    EXPECT_EQ(track_live_at(once, c.t), c.live) << c.t;
  }
  once.finished = 1;
  EXPECT_FALSE(track_live_at(once, 2));

  LoopTrack pulse = loop_track_new();
  pulse.spec = {Oscillate{}, 1.0, 0};
  pulse.origin = 1;
  pulse.intensity.target = 1;
  EXPECT_FALSE(track_live_at(pulse, 0.5));
  EXPECT_TRUE(track_live_at(pulse, 100));
  // Switched off: live only while its fade-out runs.
  pulse.intensity.target = 0;
  pulse.intensity.curves[0] = curve_start(transition_tween(0.3f, {}), 5, 1, 0, 1e-4f, 1e-4f);
  EXPECT_TRUE(track_live_at(pulse, 5.1));
  EXPECT_FALSE(track_live_at(pulse, pulse.intensity.curves[0].end));
  pulse.intensity.curves[0] = curve_settled();
  EXPECT_FALSE(track_live_at(pulse, 5.1));
}

}  // namespace
}  // namespace oskel

#include "paint/box_shadow.h"

namespace oskel {
namespace {

TEST(BoxShadow, HardRingsBlurredShadowsAndNothing) {
  ShadowContext c;
  c.box = {10, 20, 100, 50};
  c.radii = {8, 8, 0, 8};
  c.geometry_scale = 2;
  PaintList list;
  push_box_shadow(list, {0, 0, 0, 0, kBlack, false}, c);  // no offset, no spread
  EXPECT_TRUE(list.instances.empty());

  push_box_shadow(list, {0, 0, 0, 3, kBlack, false}, c);  // the spread's ring only
  ASSERT_EQ(list.instances.size(), 1u);
  const Instance& ring = list.instances[0];
  EXPECT_EQ(ring.kind(), InstanceKind::rounded_rect);
  EXPECT_EQ(ring.rect, (Vec4{4, 14, 112, 62}));
  EXPECT_EQ(ring.radii, (Vec4{14, 14, 0, 14}));
  EXPECT_EQ(ring.fill, (Vec4{}));
  EXPECT_EQ(ring.border, (Vec4{0, 0, 0, 1}));
  EXPECT_EQ(ring.ring_width(), 6.0f);

  list.clear();
  push_box_shadow(list, {1, 2, 0, 0, kBlack, false}, c);  // hard and offset: filled
  EXPECT_EQ(list.instances.at(0).rect, (Vec4{12, 24, 100, 50}));
  EXPECT_EQ(list.instances.at(0).fill, (Vec4{0, 0, 0, 1}));

  list.clear();
  push_box_shadow(list, {0, 4, 0.4f, 0, kBlack, false}, c);
  const Instance& soft = list.instances.at(0);
  EXPECT_EQ(soft.kind(), InstanceKind::shadow);
  EXPECT_EQ(soft.sigma(), 0.5f);  // never sharper than half a pixel
  EXPECT_EQ(soft.radii, (Vec4{8, 8, 0, 8}));

  list.clear();
  c.blur_scale = 2;
  push_box_shadow(list, {0, 4, 4, 0, kBlack, false}, c);
  EXPECT_EQ(list.instances.at(0).sigma(), 4.0f);
}

// A box with continuous corners casts a rounded shadow, hard or blurred,
// grown by the spread like any other; a square corner stays square.
TEST(BoxShadow, ContinuousCornersGrowByTheirSize) {
  ShadowContext c;
  c.box = {10, 20, 100, 50};
  c.radii = {-8, 8, 0, -4};
  c.geometry_scale = 2;
  PaintList list;
  push_box_shadow(list, {0, 0, 0, 3, kBlack, false}, c);
  push_box_shadow(list, {0, 4, 4, 3, kBlack, false}, c);
  ASSERT_EQ(list.instances.size(), 2u);
  for (const Instance& shadow : list.instances) EXPECT_EQ(shadow.radii, (Vec4{14, 14, 0, 10}));
}

}  // namespace
}  // namespace oskel
