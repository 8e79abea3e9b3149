// Scroll viewports in paint: the content's pixel offset, the bottom pin's
// rest test (the scrolling's own) and the edge fades with their merge into
// the inherited clip.

#include "scroll/scroll_paint.h"

#include <gtest/gtest.h>

#include "oskel-runtime/scroll_motion.h"

namespace oskel {
namespace {

TEST(ScrollPaint, OffsetRoundsToASixtyFourthOfAPixel) {
  EXPECT_EQ(scroll_paint_offset(10.3f, 0, 1.5f), 15.453125f);
  EXPECT_EQ(scroll_paint_offset(10, 2, 2), 24.0f);
  EXPECT_EQ(scroll_paint_offset(-0.004f, 0, 1), 0.0f);
}

// Content ending at 1000 under a pin at 600: the end is at 400.
TEST(ScrollPaint, PinnedViewportRestsWithinHalfAPoint) {
  EXPECT_TRUE(at_end(399.6, 400));
  EXPECT_FALSE(at_end(399.4, 400));
}

TEST(ScrollPaint, EdgeFadeEasesInOverTheLastFifteenPoints) {
  // At the very top: no fade towards the top.
  EXPECT_FALSE(edge_fade(0, 24, 1));
  // Far from the end: the full fade, starting at the viewport's edge.
  auto f = edge_fade(500, 24, 2);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->width, 48);
  EXPECT_EQ(f->outset, 0);
  // 7.5 points from the end: u = 0.5, v = 0.5, twice the nominal width.
  f = edge_fade(7.5f, 24, 1);
  ASSERT_TRUE(f);
  EXPECT_NEAR(f->width, 48, 1e-4f);
  EXPECT_NEAR(f->outset, 24, 1e-4f);
  // Coverage just inside the edge is 1 - u for a few distances.
  for (const float d : {1.5f, 4.0f, 11.0f}) {
    f = edge_fade(d, 20, 1);
    ASSERT_TRUE(f);
    const float x = f->outset / f->width;  // where the edge sits on the ramp
    EXPECT_NEAR(x * x * (3 - 2 * x), 1 - d / 15, 1e-4f) << d;
  }
}

TEST(ScrollPaint, EdgeFadeMergesIntoTheInheritedClip) {
  ClipInput clip;
  merge_edge_fade(clip, FadeEdge::bottom, {20, 5}, 400);
  EXPECT_EQ(clip.fade[3], 20);
  EXPECT_EQ(clip.fade_rect.w, 405);
  // A narrower fade of an inner viewport whose edge lies within the outer
  // fade's reach leaves the outer one.
  merge_edge_fade(clip, FadeEdge::bottom, {10, 0}, 390);
  EXPECT_EQ(clip.fade[3], 20);
  EXPECT_EQ(clip.fade_rect.w, 405);
  // Further in than the outer fade reaches: the inner fade replaces it.
  merge_edge_fade(clip, FadeEdge::bottom, {10, 0}, 300);
  EXPECT_EQ(clip.fade[3], 10);
  EXPECT_EQ(clip.fade_rect.w, 300);
  // Start edges move outwards towards smaller coordinates.
  merge_edge_fade(clip, FadeEdge::top, {16, 4}, 100);
  EXPECT_EQ(clip.fade[1], 16);
  EXPECT_EQ(clip.fade_rect.y, 96);
}

}  // namespace
}  // namespace oskel
