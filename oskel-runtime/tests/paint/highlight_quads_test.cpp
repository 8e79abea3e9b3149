/*
 * Appends highlight pieces to a PaintList and checks the instances left in it. Each append depends
 * on what the list already holds, so call order is part of every case: a piece may widen an
 * earlier quad, bridge a coloured shape or stand alone.
 */
#include "paint/highlight_quads.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

const Vec4 kFill{0.2f, 0.2f, 0.2f, 0.2f};

TEST(HighlightQuads, PiecesOfOneLineMergeWithinTheGap) {
  struct Case {
    const char* name;
    Vec4 second;
    size_t quads;
  };
  // The first piece ends at x 110, so starting at 150 leaves exactly 40. Vertically, y 8 shares 12
  // of 20 (60 %), y 7 shares 13 (65 %).
  const Case cases[] = {
      {"gap of 40 merges", {150, 0, 20, 20}, 1},
      {"gap of 41 stays apart", {151, 0, 20, 20}, 2},
      {"an overlap of 1 merges", {109, 0, 20, 20}, 1},
      {"an overlap of 2 stays apart", {108, 0, 20, 20}, 2},
      {"overlapping 60 % vertically stays apart", {110, 8, 20, 20}, 2},
      {"overlapping 65 % vertically merges", {110, 7, 20, 20}, 1},
  };
  for (const Case& c : cases) {
    PaintList list;
    append_highlight_quad(list, {10, 0, 100, 20}, kFill, 2, 40, ClipInput{});
    append_highlight_quad(list, c.second, kFill, 2, 40, ClipInput{});
    ASSERT_EQ(list.instances.size(), c.quads) << c.name;
    if (c.quads == 1) {
      const Vec4& r = list.instances[0].rect;
      EXPECT_EQ(r.x, 10) << c.name;
      EXPECT_EQ(r.x + r.z, c.second.x + c.second.z) << c.name;
    }
  }
}

TEST(HighlightQuads, ColouredShapeBetweenPiecesGetsABridge) {
  PaintList list;
  append_highlight_quad(list, {10, 0, 100, 20}, kFill, 2, 40, ClipInput{});
  list.instances.push_back(
      Instance::rounded_rect({112, 0, 30, 20}, {4, 4, 4, 4}, {0.1f, 0.3f, 0.9f, 1}));  // a pill
  // The gap from 110 to 145 is 35, within 40, but the pill was appended in between, so the new
  // quad reaches back to 110.
  append_highlight_quad(list, {145, 0, 20, 20}, kFill, 2, 40, ClipInput{});
  ASSERT_EQ(list.instances.size(), 3u);
  EXPECT_EQ(list.instances[0].rect.z, 100);  // the first piece keeps its size
  const Vec4& bridge = list.instances[2].rect;
  EXPECT_EQ(bridge.x, 110);
  EXPECT_EQ(bridge.x + bridge.z, 165);
}

TEST(HighlightQuads, FirstPieceWidensOverAColouredShapeBeforeIt) {
  PaintList list;
  list.instances.push_back(
      Instance::rounded_rect({90, 0, 30, 20}, {4, 4, 4, 4}, {0.1f, 0.3f, 0.9f, 1}));
  // The piece starts inside the pill (90 to 120), so only its left edge moves.
  append_highlight_quad(list, {100, 0, 50, 20}, kFill, 2, 40, ClipInput{});
  ASSERT_EQ(list.instances.size(), 2u);
  EXPECT_EQ(list.instances[1].rect.x, 90);
  EXPECT_EQ(list.instances[1].rect.x + list.instances[1].rect.z, 150);
}

}  // namespace
}  // namespace oskel
