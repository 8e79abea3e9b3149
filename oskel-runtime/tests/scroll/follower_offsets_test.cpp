// Follower offsets: spring decay in fixed steps, re-scaling when the range
// moves against an offset, and when settled entries go.

#include "scroll/follower_offsets.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

TEST(FollowerOffsets, SettledEntriesGoAndLiveOnesStay) {
  struct Case {
    float offset;
    float velocity;
    bool stays;
  };
  for (const Case c : {Case{0.007f, 0.4f, false}, Case{0.007f, 0.6f, true}, Case{0.01f, 0, true}}) {
    std::vector<FollowerOffset> entries{{false, 0, 7, c.offset, c.velocity}};
    EXPECT_EQ(step_follower_offsets(entries, 7, 0, 100, 0, 0.3f, 0), c.stays) << c.velocity;
  }
}

TEST(FollowerOffsets, StepsDecayTowardsZeroAndOtherItemsWait) {
  std::vector<FollowerOffset> entries{{false, 0, 1, 40, 0}, {false, 0, 2, 40, 0}};
  EXPECT_TRUE(step_follower_offsets(entries, 1, 0, 100, 24, 0.3f, 0));  // 0.1 s
  EXPECT_LT(entries[0].offset, 40);
  EXPECT_GT(entries[0].offset, 0);
  EXPECT_EQ(entries[1].offset, 40);
  // A second of steps settles it, and it is dropped.
  EXPECT_FALSE(step_follower_offsets(entries, 1, 0, 100, 240, 0.3f, 0));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].item, 2u);
}

TEST(FollowerOffsets, ARangeMovingAgainstTheOffsetScalesItDown) {
  // Anchored at 100, the range now ends at 60 (moved by -40) and spans 20:
  // the offset of 10 shrinks to 10 × clamp(20 / -40, 0, 1) = 0.
  std::vector<FollowerOffset> entries{{true, 100, 3, 10, 0}};
  step_follower_offsets(entries, 3, 40, 60, 4, 0.3f, 0);
  EXPECT_TRUE(entries.empty());  // 0 offset, re-anchored: settled
  // Moving by +40 against an offset of -10 with a span of 20: halved, and the
  // velocity takes the change over the 4 steps; it is not stepped.
  entries = {{true, 0, 3, -10, 0}};
  EXPECT_TRUE(step_follower_offsets(entries, 3, 20, 40, 4, 0.3f, 0));
  EXPECT_FLOAT_EQ(entries[0].offset, -5);
  EXPECT_FLOAT_EQ(entries[0].velocity, 5 / (4 * kFollowerStep));
  EXPECT_EQ(entries[0].anchor, 20);
  // With no steps the velocity is left alone.
  entries = {{true, 0, 3, -10, 1.5f}};
  step_follower_offsets(entries, 3, 20, 40, 0, 0.3f, 0);
  EXPECT_FLOAT_EQ(entries[0].velocity, 1.5f);
}

}  // namespace
}  // namespace oskel
