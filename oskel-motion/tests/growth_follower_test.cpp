/*
 * Checks the follower that moves a value towards a goal in fixed steps of kGrowthStep. A retarget
 * sets the goal and prepares clock, ramp and hold, growth_follow_step then advances one step, and
 * growth_steps_for_frame turns frame times into a number of steps. The tests set the follower's
 * fields directly to reach a given state, so they depend on how those fields work together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "oskel-motion/growth_follower.h"

namespace oskel {
namespace {

const GrowthFollowConfig kConfig{40.0f, 0.0f, 120.0f, 1.0f, 1.0f};

TEST(GrowthFollower, ChaseRampsUpIsBoundedAndNeverPassesTheGoal) {
  for (bool cap : {false, true}) {
    GrowthFollower f;
    f.goal = 1000.0f;
    f.streaming = 1;
    float last_speed = 0.0f;
    int steps = 0;
    // The step limit keeps a follower that stalls short of its goal from hanging the test.
    while (f.value < f.goal && steps < 5000) {
      const float before = f.value;
      growth_follow_step(f, kConfig, cap, 0.3f, 0.0f);
      ++steps;
      const float speed = (f.value - before) / kGrowthStep;
      EXPECT_LE(f.value, f.goal);
      const float behind = f.goal - before;
      // Without the cap the allowed speed drops from 960 to 690 once the gap is 240 or less. The
      // gap is taken before the step, as the speed is chosen from where the step began.
      const float limit = cap ? 450.0f : (behind > 240.0f ? 960.0f : 690.0f);
      EXPECT_LE(speed, limit * 1.0001f) << steps;
      // At 240 steps a second the speed may rise by 6000 / 240 = 25 per step, so reaching 450 from
      // rest takes at least 18 steps. Slowing down is not bounded here.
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
  // The snap ends the motion without counting as a step of time.
  EXPECT_EQ(f.elapsed, 0.5f);
  EXPECT_TRUE(growth_follower_at_rest(f));
}

TEST(GrowthFollower, ReachingTheHoldTargetBanksTheCarry) {
  GrowthFollower f;
  f.goal = 50.0f;
  f.value = 10.0f;
  f.override_active = 1;
  // The hold target is only 0.8 away, near enough to be reached within this one step.
  f.override_goal = 10.8f;
  f.ramp_active = 1;
  f.ramp_slope = -0.5f;
  f.ramp_intercept = 25.0f;
  growth_follow_step(f, kConfig, false, 0.3f, 0.0f);
  EXPECT_EQ(f.override_active, 0u);
  EXPECT_EQ(f.ramp_active, 0u);
  // The ramp reads -0.5 * 10 + 25 = 20 at the starting value, the same number that total must hold
  // once the ramp is gone.
  EXPECT_EQ(f.total, 20.0f);
  // The value ends on the real goal, not on the hold target.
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
    // The allowance grows exponentially from 112.5 per second: about 0.47 for the first step and
    // 0.84 for the sixth.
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
  f.streaming = 1;
  growth_follow_step(f, kConfig, false, 0.3f, 0.0f);
  EXPECT_EQ(f.residue, 1.2500001f);
  growth_follow_step(f, kConfig, false, 0.3f, 0.0f);
  EXPECT_EQ(f.residue, 1.2500001f * 2);

  GrowthFollower resting;
  resting.goal = resting.value = 5.0f;
  resting.residue = 0.5f;
  // The value is on its goal, but leftover residue alone must keep the follower from counting as
  // at rest.
  EXPECT_FALSE(growth_follower_at_rest(resting));
}

TEST(GrowthFollower, FrameTimeBecomesWholeStepsWithACarriedRemainder) {
  float remainder = 0.0f;
  std::uint32_t total = 0;
  // Each frame is worth four steps; the carried remainder keeps rounding from losing or adding one
  // over the second.
  for (int i = 0; i < 60; ++i) total += growth_steps_for_frame(1.0f / 60.0f, remainder);
  EXPECT_EQ(total, 240u);

  // 0.01 s is 2.4 steps, so two run and 0.4 / 240 = 1/600 s is left. A negative or NaN time runs
  // nothing and clears the remainder too, so one bad frame can't spoil later ones. In the last row
  // 0.001 + 0.0035 makes 0.0045 s, enough for one step.
  struct Case {
    float dt;
    float remainder;
    std::uint32_t steps;
    float left;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Two seconds are 479 whole single-precision steps and a remainder just
  // short of one; only 240 of them run.
  for (const Case c :
       {Case{0.01f, 0, 2, 1.0f / 600}, Case{2, 0, 240, kGrowthStep}, Case{-1, 0, 0, 0},
        Case{nan, 0.002f, 0, 0}, Case{0.001f, 0.0035f, 1, 0.0003333f}}) {
    // The remainder is both input and output, so the case's own value is copied first.
    float left = c.remainder;
    EXPECT_EQ(growth_steps_for_frame(c.dt, left), c.steps) << c.dt;
    EXPECT_NEAR(left, c.left, 1e-5) << c.dt;
  }
}

TEST(FollowerRetarget, TinyChangesDoNothingAndOnlyARestingFollowerRestartsItsClock) {
  GrowthFollower f;
  f.value = f.goal = 100.0f;
  f.elapsed = 3.0f;
  // The change of 0.00005 is large enough for a float to hold at 100, so it is the retarget that
  // drops it.
  scalar_spring_retarget(f, 100.00005f);
  EXPECT_EQ(f.goal, 100.0f);
  EXPECT_EQ(f.elapsed, 3.0f);
  scalar_spring_retarget(f, 150.0f);  // at rest: the clock starts over
  EXPECT_EQ(f.goal, 150.0f);
  EXPECT_EQ(f.elapsed, 0.0f);
  EXPECT_EQ(f.distance, 50.0f);

  f.elapsed = 2.0f;
  f.velocity = 30.0f;  // moving: the clock keeps running
  scalar_spring_retarget(f, 160.0f);
  EXPECT_EQ(f.elapsed, 2.0f);
}

TEST(FollowerRetarget, APinnedFollowerLearnsItsGoalsSpeedAndChasesHarder) {
  GrowthFollower pinned;
  pinned.pinned = 1;
  pinned.streaming = 1;
  // The copy differs only in the pinned flag, which ties later differences to that flag.
  GrowthFollower loose = pinned;
  loose.pinned = 0;
  scalar_spring_retarget(pinned, 100.0f);
  scalar_spring_retarget(loose, 100.0f);
  EXPECT_EQ(pinned.goal_speed, 200.0f);  // twice the rise of the goal
  EXPECT_EQ(loose.goal_speed, 0.0f);
  scalar_spring_retarget(pinned, 90.0f);  // a fall adds nothing
  scalar_spring_retarget(loose, 90.0f);
  EXPECT_EQ(pinned.goal_speed, 200.0f);

  growth_follow_step(pinned, kConfig, false, 0.3f, 0.0f);
  growth_follow_step(loose, kConfig, false, 0.3f, 0.0f);
  EXPECT_FLOAT_EQ(pinned.goal_speed, 200.0f * 0.9917013f);  // decays every step
  EXPECT_GT(pinned.velocity, loose.velocity);               // its gain follows the goal's speed
}

TEST(FollowerRetarget, TheRampKeepsItsSpeedAtTheValueAndEndsAtTheNewGoal) {
  GrowthFollower f;
  f.value = 40.0f;
  f.goal = 100.0f;
  f.velocity = 20.0f;
  f.ramp_active = 1;
  f.ramp_slope = -0.5f;  // speed 30 at 40, 0 at 100
  f.ramp_intercept = 50.0f;
  f.override_active = 1;
  f.retarget_word = 7;
  scalar_spring_retarget(f, 200.0f);
  ASSERT_TRUE(f.ramp_active & 1u);
  // The ramp is a line giving speed by value. Through 30 at 40 and 0 at 200 its slope becomes -30
  // / 160 = -0.1875 and its intercept 37.5. The 30 comes from the old line, not from the velocity
  // of 20.
  EXPECT_NEAR(f.ramp_slope * 40.0f + f.ramp_intercept, 30.0f, 1e-4f);
  EXPECT_NEAR(f.ramp_slope * 200.0f + f.ramp_intercept, 0.0f, 1e-4f);
  EXPECT_EQ(f.override_active, 0u);
  EXPECT_EQ(f.retarget_word, 0u);

  // Without speed at the value the line is anchored at zero speed, leaving
  // nothing of the line before it.
  GrowthFollower still;
  still.value = 10.0f;
  still.goal = 50.0f;
  // These leftovers of an inactive ramp would still read 20 at the value if the retarget kept
  // them.
  still.ramp_slope = -0.5f;
  still.ramp_intercept = 25.0f;
  scalar_spring_retarget(still, 90.0f);
  EXPECT_FALSE(still.ramp_active & 1u);
  EXPECT_EQ(still.ramp_slope * 10.0f + still.ramp_intercept, 0.0f);
  EXPECT_EQ(still.ramp_slope * 90.0f + still.ramp_intercept, 0.0f);

  f.streaming = 1;  // streaming: growth adds twice the step, shrinking nothing
  scalar_spring_retarget(f, 210.0f);
  scalar_spring_retarget(f, 205.0f);
  // Going from 200 to 210 adds 2 * 10. The earlier move from 100 to 200 added nothing because
  // streaming was off.
  EXPECT_EQ(f.total, 20.0f);
}

TEST(FollowerRetarget, ALimitedFollowerJumpsDownToItsFloorOrChasesItFirst) {
  struct Case {
    float value, limit, goal;
    float value_after;
    uint32_t hold;
    float override_goal;
  };
  const Case cases[] = {
      {300, 120, 50, 120, 0, 0},     // goal below value and floor: jump to the floor
      {300, 120, 200, 200, 0, 0},    // goal above the floor: jump to the goal
      {50, 120, 400, 50, 1, 120},    // goal beyond the floor: chase the floor first
      {150, 120, 400, 150, 1, 150},  // already past the floor: hold where it is
      {50, 120, 100, 50, 0, 0},      // goal below the floor: no hold
  };
  for (const Case& c : cases) {
    GrowthFollower f;
    f.limited = 1;
    f.value = c.value;
    // Goal and value start out equal, so the follower is at rest before the retarget.
    f.goal = c.value;
    f.limit = c.limit;
    scalar_spring_retarget(f, c.goal);
    EXPECT_EQ(f.value, c.value_after) << c.value << " -> " << c.goal;
    EXPECT_EQ(f.override_active, c.hold) << c.value << " -> " << c.goal;
    if (c.hold) {
      EXPECT_EQ(f.override_goal, c.override_goal);
    }
    // The distance is taken after a jump: in the first row it is |50 - 120| = 70, not 250.
    EXPECT_EQ(f.distance, std::fabs(c.goal - f.value));
  }
}

TEST(GrowthFollowerDeathTest, BadSpringsStop) {
  GrowthFollower f;
  f.goal = 10.0f;
  EXPECT_DEATH(growth_follow_step(f, kConfig, false, 0.0f, 0.0f),
               "spring duration must be positive seconds");
  // The bounds are exclusive, so a bounce of exactly 1 is refused.
  EXPECT_DEATH(growth_follow_step(f, kConfig, false, 0.3f, 1.0f),
               "spring bounce must be in \\(-1, 1\\)");
}

}  // namespace
}  // namespace oskel
