#include <gtest/gtest.h>

#include <cmath>

#include "oskel-motion/growth_follower.h"

namespace oskel {
namespace {

const GrowthFollowConfig kConfig{40.0f, 0.0f, 120.0f, 1.0f, 1.0f};

TEST(GrowthFollower, ChaseRampsUpIsBoundedAndNeverPassesTheGoal) {
  for (bool cap : {false, true}) {
    GrowthFollower f;
    f.goal = 1000.0f;
    f.chase = 1;
    float last_speed = 0.0f;
    int steps = 0;
    while (f.value < f.goal && steps < 5000) {
      const float before = f.value;
      growth_follow_step(f, kConfig, cap, 0.3f, 0.0f);
      ++steps;
      const float speed = (f.value - before) / kGrowthStep;
      EXPECT_LE(f.value, f.goal);
      const float behind = f.goal - before;
      const float limit = cap ? 450.0f : (behind > 240.0f ? 960.0f : 690.0f);
      EXPECT_LE(speed, limit * 1.0001f) << steps;
      EXPECT_LE(speed - last_speed, 6000.0f * kGrowthStep * 1.001f);  // bounded acceleration
      last_speed = speed;
    }
    EXPECT_EQ(f.value, f.goal);
    EXPECT_LT(steps, 5000);
    (void)last_speed;
  }
}

TEST(GrowthFollower, NearlyThereSnapsWithoutAdvancingElapsed) {
  GrowthFollower f;
  f.goal = 100.0f;
  f.value = 99.995f;
  f.velocity = 0.4f;
  f.elapsed = 0.5f;
  growth_follow_step(f, kConfig, false, 0.3f, 0.0f);
  EXPECT_EQ(f.value, 100.0f);
  EXPECT_EQ(f.velocity, 0.0f);
  EXPECT_EQ(f.elapsed, 0.5f);
  EXPECT_TRUE(growth_follower_at_rest(f));
}

TEST(GrowthFollower, ReachingTheHoldTargetBanksTheCarry) {
  GrowthFollower f;
  f.goal = 50.0f;
  f.value = 10.0f;
  f.hold_active = 1;
  f.hold_target = 10.8f;
  f.carry_active = 1;
  f.carry_slope = -0.5f;
  f.carry_intercept = 25.0f;
  growth_follow_step(f, kConfig, false, 0.3f, 0.0f);
  EXPECT_EQ(f.hold_active, 0u);
  EXPECT_EQ(f.carry_active, 0u);
  EXPECT_EQ(f.carry_total, 20.0f);
  EXPECT_EQ(f.value, 50.0f);
  EXPECT_EQ(f.elapsed, 0.0f);
}

TEST(GrowthFollower, DefaultModeStartsSlowAndGrows) {
  GrowthFollower f;
  f.goal = 500.0f;
  float previous = 0.0f;
  for (int i = 0; i < 6; ++i) {
    const float before = f.value;
    growth_follow_step(f, kConfig, false, 0.3f, 0.0f);
    const float moved = f.value - before;
    const float allowed =
        112.5f * std::exp(28.2f * kGrowthStep * static_cast<float>(i)) * kGrowthStep;
    EXPECT_LE(moved, allowed * 1.0001f) << i;
    EXPECT_GT(moved, previous);
    previous = moved;
  }
}

TEST(GrowthFollower, LagRisesByAFixedStepAndHoldsTheFollowerAwake) {
  GrowthFollower f;
  f.goal = 100.0f;
  f.chase = 1;
  growth_follow_step(f, kConfig, false, 0.3f, 0.0f);
  EXPECT_EQ(f.lag, 1.2500001f);
  growth_follow_step(f, kConfig, false, 0.3f, 0.0f);
  EXPECT_EQ(f.lag, 1.2500001f * 2);

  GrowthFollower resting;
  resting.goal = resting.value = 5.0f;
  resting.lag = 0.5f;
  EXPECT_FALSE(growth_follower_at_rest(resting));
}

TEST(GrowthFollower, FrameTimeBecomesWholeStepsWithACarriedRemainder) {
  float remainder = 0.0f;
  int total = 0;
  for (int i = 0; i < 60; ++i) total += growth_steps_for_frame(1.0f / 60.0f, remainder);
  EXPECT_NEAR(total, 240, 1);
  EXPECT_EQ(growth_steps_for_frame(10.0f, remainder), 240);
}

TEST(GrowthFollowerDeathTest, BadSpringsStop) {
  GrowthFollower f;
  f.goal = 10.0f;
  EXPECT_DEATH(growth_follow_step(f, kConfig, false, 0.0f, 0.0f),
               "spring duration must be positive seconds");
  EXPECT_DEATH(growth_follow_step(f, kConfig, false, 0.3f, 1.0f),
               "spring bounce must be in \\(-1, 1\\)");
}

}  // namespace
}  // namespace oskel
