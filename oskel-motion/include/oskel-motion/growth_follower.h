#pragma once
// A value that follows a moving goal smoothly (above all the extent of a row
// growing into a list), stepped at a fixed 240 steps per second. Each step
// either chases the goal with a ramping, bounded pursuit or advances a spring
// whose per-step movement may be capped; it never overshoots the goal.

#include <cstdint>

namespace oskel {

// 1/240 s as a single-precision value.
inline constexpr float kGrowthStep = 0.004166666883975267f;
inline constexpr int kGrowthMaxStepsPerFrame = 240;

// Whose spring a follower moves by (GrowthFollower::mode).
enum class FollowerSpring : std::uint32_t { callers = 0, own = 1 };

struct GrowthFollower {
  std::uint32_t mode = 0;  // a FollowerSpring
  float own_duration = 0;
  float own_bounce = 0;
  std::uint8_t own_bounds = 0;
  float own_upper_lag = 0;
  std::uint32_t override_active = 0;
  float override_goal = 0;
  std::uint32_t ramp_active = 0;  // bit 0
  float ramp_intercept = 0;
  float ramp_slope = 0;
  std::uint32_t retarget_word = 0;
  float value = 0;
  float velocity = 0;
  float goal = 0;
  float elapsed = 0;
  float residue = 0;  // the stepper's remaining correction
  float min_duration = 0;
  float distance = 0;
  float limit = 0;  // the bound a `limited` follower respects
  float total = 0;
  float goal_speed = 0;
  float ramp = 0;
  std::uint8_t pinned = 0;
  std::uint8_t scale_by_distance = 0;
  std::uint8_t streaming = 0;  // goal increases add to total
  std::uint32_t limited = 0;

  bool moves_by(FollowerSpring spring) const { return mode == static_cast<std::uint32_t>(spring); }
};

struct GrowthFollowConfig {
  float upper_lag = 0;
  float lower_lag = 0;
  float lag_fall_rate = 0;
  float near_target_speed = 1;
  float time_scale = 1;
};

struct GrowthStepResult {
  std::uint8_t pinned = 0;
  float goal = 0;
};

GrowthStepResult growth_follow_step(GrowthFollower& follower, const GrowthFollowConfig& config,
                                    bool speed_cap, float base_duration, float bounce);

// At rest: on the goal within 1/128, slower than 0.5 and a residue of at most 0.01.
bool growth_follower_at_rest(const GrowthFollower& follower);

// Gives the follower a new goal between steps. The speed ramp is re-anchored
// at the current value so the speed there does not jump and falls to zero at
// the new goal; a `limited` follower above its limit may jump down to it.
void scalar_spring_retarget(GrowthFollower& follower, float new_goal);

// Whole steps for a frame of `dt` seconds plus the carried remainder; the
// remainder below one step carries over, steps beyond 240 are dropped, and
// time that is negative or not a number counts as none.
std::uint32_t growth_steps_for_frame(float dt, float& remainder);

}  // namespace oskel
