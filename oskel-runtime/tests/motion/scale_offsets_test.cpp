#include "oskel-runtime/scale_offsets.h"

#include <gtest/gtest.h>

#include "oskel-motion/props.h"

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
  EXPECT_EQ(rebase_scale_offset(records, store, 3), (std::array<float, 2>{1, 2}));
  EXPECT_EQ(records[0].offset, (std::array<float, 2>{6, 7}));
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

}  // namespace
}  // namespace oskel
