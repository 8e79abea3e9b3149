/*
 * Checks how a node's position is offset while it is scaled below 1, first on bare records and
 * then through a window's layout queries. Each record is matched to its node's scale track by node
 * id, and the offset grows as the scale drops. A rebase freezes the offset reached so far into the
 * record and switches to the next base, so later expectations depend on the rebase having run
 * first. The last test drives the same arithmetic through a real commit.
 */
#include "oskel-runtime/scale_offsets.h"

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "oskel-motion/props.h"
#include "oskel-runtime/layout_read.h"

namespace oskel {
namespace {

MotionStore store_with_scale(NodeId node, float scale) {
  MotionStore store;
  const float lanes[] = {scale};
  motion_store_add_track(store, node, prop::kScale, value_kind::kScale, lanes);
  return store;
}

TEST(ScaleOffsets, TheOffsetRampsInOverTheSpanOfTheScaleDeficit) {
  std::vector<ScaleOffsetRecord> records{{.node = 7, .offset = {10, 4}, .span = {0.5f, 0}}};
  struct Case {
    float scale, dx;
  };
  // The share applied is (1 - scale) / span, held between 0 and 1. At 0.75 that is 0.25 / 0.5,
  // half of 10; at 0.4 the ratio of 1.2 is capped at the whole 10; at 1.2 it would be negative, so
  // nothing moves.
  for (const Case c : {Case{1, 0}, Case{0.75f, 5}, Case{0.4f, 10}, Case{1.2f, 0}}) {
    const MotionStore store = store_with_scale(7, c.scale);
    const auto offset = scale_compensated_offset(records, store, 7);
    EXPECT_FLOAT_EQ(offset[0], c.dx) << c.scale;
    EXPECT_EQ(offset[1], 0) << "a span of 0 turns the axis off";
  }
  // No record, or no scale track: nothing moves.
  const MotionStore store = store_with_scale(7, 0.5f);
  EXPECT_EQ(scale_compensated_offset(records, store, 8), (std::array<float, 2>{}));
  EXPECT_EQ(scale_compensated_offset(records, MotionStore{}, 7), (std::array<float, 2>{}));
}

TEST(ScaleOffsets, ARebaseKeepsTheOffsetOfThatMoment) {
  const MotionStore store = store_with_scale(3, 0.75f);
  std::vector<ScaleOffsetRecord> records{
      {.node = 3,
       .base = {1, 2},
       .offset = {10, 10},
       .span = {0.5f, 0.5f},
       .active = true,
       .next_base = {5, 6}},
      {.node = 4, .base = {1, 2}, .offset = {10, 0}, .span = {0.4f, 0}, .active = false}};
  // Active: base (1, 2) plus half the offset.
  EXPECT_EQ(scale_compensated_offset(records, store, 3), (std::array<float, 2>{6, 7}));
  // The call hands back the base it replaces, while the record takes over next_base. The query
  // above has to come first, since this changes the record.
  EXPECT_EQ(rebase_scale_offset(records, store, 3), (std::array<float, 2>{1, 2}));
  EXPECT_EQ(records[0].offset, (std::array<float, 2>{6, 7}));
  // The new span is the scale deficit at the rebase, 1 - 0.75, so the ramp stands at exactly 1
  // there and the kept offset applies in full.
  EXPECT_EQ(records[0].span, (std::array<float, 2>{0.25f, 0.25f}));
  EXPECT_EQ(records[0].base, (std::array<float, 2>{5, 6}));
  // The same scale later: the new base plus the whole offset kept.
  EXPECT_EQ(scale_compensated_offset(records, store, 3), (std::array<float, 2>{11, 13}));

  // Inactive: no base, and a rebase changes nothing.
  const ScaleOffsetRecord before = records[1];
  EXPECT_EQ(rebase_scale_offset(records, store_with_scale(4, 0.75f), 4), (std::array<float, 2>{}));
  EXPECT_EQ(records[1].offset, before.offset);
  EXPECT_EQ(records[1].base, before.base);
  EXPECT_EQ(rebase_scale_offset(records, store, 99), (std::array<float, 2>{}));
}

// A window's position queries take a node's scale drift back out, scaled
// as the node is, and a commit that keeps the node rebases its record.
TEST(ScaleOffsets, PositionQueriesReportTheLaidOutPlaceAndACommitRebases) {
  CommitFixture f;
  f.commit([](Cx&) { return Element().key("root").child(Element().key("card").size(40, 20)); });
  const RetainedNode& card = f.node("root/card");
  // Read before the scale track and the record exist, so it is the reference for the drift.
  const auto laid = node_view_rect(f.window, f.window.tree.nodes, 1, true);
  const float lanes[] = {0.5f};
  motion_store_add_track(f.window.motion.store, card.node_id, prop::kScale, value_kind::kScale,
                         lanes);
  f.window.moves.scale_offsets = {{.node = card.node_id,
                                   .base = {2, 0},
                                   .offset = {8, 4},
                                   .span = {1, 1},
                                   .active = true,
                                   .next_base = {6, 6}}};
  // (2 + 0.5 × 8, 0.5 × 4) at scale 0.5.
  for (const bool window_coords : {false, true}) {
    const auto r = node_view_rect(f.window, f.window.tree.nodes, 1, window_coords);
    EXPECT_FLOAT_EQ(r[0], laid[0] - 3) << window_coords;
    EXPECT_FLOAT_EQ(r[1], laid[1] - 1) << window_coords;
    // Only the position is corrected; the width stays as laid out despite the scale of 0.5.
    EXPECT_EQ(r[2], laid[2]);
  }
  const LayoutAnswer read = read_node_rect(f.window, f.window.tree.nodes, false, "root/card");
  EXPECT_FLOAT_EQ(read.rect[0], laid[0] - 3);

  f.commit();
  const ScaleOffsetRecord& rebased = f.window.moves.scale_offsets[0];
  EXPECT_EQ(rebased.base, (std::array<float, 2>{6, 6}));
  // The record keeps the drift before scaling, (6, 2), not the (3, 1) that the queries subtract.
  EXPECT_EQ(rebased.offset, (std::array<float, 2>{6, 2}));
  EXPECT_EQ(rebased.span, (std::array<float, 2>{0.5f, 0.5f}));
}

}  // namespace
}  // namespace oskel
