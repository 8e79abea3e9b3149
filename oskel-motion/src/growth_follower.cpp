/*
 * Moves a value toward a goal that may keep changing, in fixed steps. growth_steps_for_frame turns
 * frame time into a number of steps, growth_follow_step advances one follower by one step, and
 * scalar_spring_retarget gives it a new goal between steps. All three work on state kept across
 * frames: the follower, or the time left over from the last frame. Each step ends with bookkeeping
 * that updates the residue and clears the streaming state once the follower rests.
 */
#include "oskel-motion/growth_follower.h"

#include <algorithm>
#include <cmath>

#include "oskel-motion/spring.h"

namespace oskel {

namespace {

constexpr float kDt = kGrowthStep;
// Applied once per step, so how fast the goal speed fades depends on the step length as well.
constexpr float kGoalSpeedDecay = 0.9917013f;

// min/max that keep the first argument when the second is NaN.
float min_or(float a, float b) {
  return std::isnan(b) ? a : std::min(a, b);
}
float max_or(float a, float b) {
  return std::isnan(b) ? a : std::max(a, b);
}

struct Moved {
  float value;
  float velocity;
};

// The spring result, clamped so the value never passes the target.
Moved clamp_to_target(float d, float target, SpringState s) {
  if (d >= 0.0f && s.value >= target) return {target, 0.0f};
  if (d <= 0.0f && s.value <= target) return {target, 0.0f};
  return {s.value, s.velocity};
}

void settle_bookkeeping(GrowthFollower& f, const GrowthFollowConfig& config) {
  const float gap = f.goal - f.value;
  const float r =
      gap > 0.25f ? std::min(config.upper_lag, std::max(config.lower_lag, 1.5f * gap)) : 0.0f;
  if (f.moves_by(FollowerSpring::callers) || f.pinned) {
    if (r > f.residue)
      f.residue = std::min(f.residue + 300.0f * kDt, r);
    else
      f.residue = std::max(f.residue - config.lag_fall_rate * kDt, r);
  } else {
    float o = 0.0f;
    const float a = std::fabs(gap);
    if (a > 0.25f && (!(f.ramp_active & 1u) || f.ramp_slope != -1.0f)) {
      const float bound = f.own_bounds ? f.own_upper_lag : config.upper_lag;
      o = std::min(bound, 1.5f * a);
    }
    f.residue = f.residue < o ? std::min(f.residue + 600.0f * kDt, o) : o;
  }
  f.goal_speed *= kGoalSpeedDecay;
  if (std::fabs(f.value - f.goal) <= 1.0f / 128.0f && std::fabs(f.velocity) <= 0.5f &&
      f.residue <= 0.01f) {
    f.ramp_active = 0;
    // A follower with pinned equal to 1 keeps its streaming state at rest, so it can go on chasing
    // as soon as its goal moves.
    if (f.pinned != 1) {
      f.streaming = 0;
      f.goal_speed = 0.0f;
      f.ramp = 0.0f;
    }
  }
}

}  // namespace

GrowthStepResult growth_follow_step(GrowthFollower& f, const GrowthFollowConfig& config,
                                    bool speed_cap, float base_duration, float bounce) {
  // NaN marks a follower without a minimum duration of its own.
  const float base =
      std::isnan(f.min_duration) ? base_duration : std::max(base_duration, f.min_duration);
  const float dur = std::max(config.time_scale, 0.05f) * base;
  spring_validate(dur, bounce);

  const float v = f.value;
  const float vel = f.velocity;
  const float g = f.goal;
  const float target = f.override_active ? f.override_goal : g;
  const float d = target - v;
  const float ad = std::fabs(d);

  if (f.override_active && ad < 1.0f) {
    if (f.ramp_active & 1u) f.total += std::max(0.0f, f.ramp_slope * v + f.ramp_intercept);
    f.ramp_active = 0;
    f.override_active = 0;
    f.velocity = 0.0f;
    f.value = g;
  } else if (ad <= 1.0f / 128.0f && std::fabs(vel) < 0.5f) {
    f.value = g;
    f.velocity = 0.0f;
  } else if (d > 0.0f && f.streaming) {
    f.ramp = f.pinned ? 0.0f : f.ramp + kDt;
    const float ramp = std::min(f.ramp / 0.15f, 1.0f);
    // The gain climbs from 2.5 to 18 over the first 0.15 of the ramp, and a goal running ahead can
    // raise it as far as 40: a goal speed of 100 asks for 25. The next line uses it as a
    // critically damped pull.
    const float k = std::min(40.0f, std::max(2.5f + 15.5f * ramp, 0.25f * f.goal_speed));
    const float a = std::clamp(k * k * d - 2.0f * k * vel, -6000.0f, 6000.0f);
    float limit = d > 240.0f ? 960.0f : 690.0f;
    if (speed_cap) limit = std::min(limit, 450.0f);
    // The small minimum speed keeps the value from creeping as it nears the goal.
    const float vel1 = std::max(vel + a * kDt, 8.0f * ramp);
    // The square root is the speed from which a braking of 6000 still stops within d, since v * v
    // = 2 * 6000 * d. At d = 3 that is about 190.
    const float speed = std::min(min_or(limit, std::sqrt(12000.0f * d)), vel1);
    if (speed * kDt < d) {
      f.value = v + speed * kDt;
      f.velocity = speed;
    } else {
      f.value = g;
      f.velocity = 0.0f;
    }
    f.elapsed += kDt;
  } else {
    if (f.moves_by(FollowerSpring::own) && !f.pinned) {
      const Moved m = clamp_to_target(
          d, target, solve_spring(f.own_duration, f.own_bounce, v, vel, target, kDt));
      f.value = m.value;
      f.velocity = m.velocity;
    } else if (f.scale_by_distance) {
      // Long moves take longer, by the square root of the distance: 1200 doubles the duration, and
      // 300 or less leaves it alone. The result is a new duration, so it is validated again.
      const float dur2 = dur * std::max(std::sqrt(f.distance / 300.0f), 1.0f);
      spring_validate(dur2, bounce);
      const Moved m = clamp_to_target(d, g, solve_spring(dur2, bounce, v, vel, g, kDt));
      f.value = m.value;
      f.velocity = m.velocity;
    } else {
      const SpringState s = solve_spring(dur, bounce, v, vel, g, kDt);
      float limit = ad > 240.0f ? 960.0f : 690.0f;
      if (speed_cap) limit = std::min(limit, 450.0f);
      // The speed cap opens up with time since the motion began: 112.5 at first and about 461
      // after 0.05, until the fixed limit takes over. This softens a start from rest.
      float cap = min_or(limit, 112.5f * std::exp(28.2f * f.elapsed));
      if (f.pinned && d > 0.0f && d < 36.0f)
        cap = std::min(cap, (0.65f * std::min(0.25f * d, 1.0f) + 0.085f * d) * 60.0f *
                                config.near_target_speed);
      // Lets a follower that is already fast brake at 1800 instead of being cut to the cap at
      // once, as long as it can still stop in the remaining distance.
      const float m = min_or(std::fabs(vel) - 1800.0f * kDt, std::sqrt(3600.0f * ad));
      float lim = max_or(cap, m);
      lim = std::min(lim, 14.0f * ad + 3.0f);
      const float step = lim * kDt;
      // The spring's result is used as a wish and limited as a distance. Velocity is then derived
      // from the move really made, so the next step does not start from a speed that was never
      // reached.
      const float mv = std::clamp(s.value - v, -step, step);
      if (d >= 0.0f && mv >= d) {
        f.value = v + d;
        f.velocity = 0.0f;
      } else if (d > 0.0f) {
        f.value = v + mv;
        f.velocity = mv / kDt;
      } else {
        f.value = v + std::max(mv, d);
        f.velocity = d >= mv ? 0.0f : mv / kDt;
      }
    }
    f.elapsed += kDt;
  }

  // Has to follow the move, since the residue and the rest test depend on the new value.
  settle_bookkeeping(f, config);
  return {f.pinned, f.goal};
}

bool growth_follower_at_rest(const GrowthFollower& f) {
  return std::fabs(f.value - f.goal) <= 1.0f / 128.0f && std::fabs(f.velocity) <= 0.5f &&
         f.residue <= 0.01f;
}

std::uint32_t growth_steps_for_frame(float dt, float& remainder) {
  const double step = kDt;
  const double total = double{dt} + remainder;
  // Time that is not a number, or negative time, would stay in the
  // remainder and hold every follower still from then on.
  if (!std::isfinite(total) || total < 0) {
    remainder = 0;
    return 0;
  }
  // With 2.5 steps' worth of time, two steps run and half a step stays in the remainder.
  const double whole = std::floor(total / step);
  remainder = static_cast<float>(total - whole * step);
  // Steps beyond the cap are dropped, not carried over, so a long stall does not turn into a burst
  // of catching up in later frames.
  return static_cast<std::uint32_t>(std::min(whole, double{kGrowthMaxStepsPerFrame}));
}

}  // namespace oskel

namespace oskel {

void scalar_spring_retarget(GrowthFollower& f, float new_goal) {
  const float change = new_goal - f.goal;
  // The goal is left as it was here, so tiny changes still add up against it until they pass the
  // threshold.
  if (std::fabs(change) <= 0.0001f) return;
  // Reads the speed off the old line at the current value; it must be taken before the value or
  // the line changes.
  const float s0 =
      (f.ramp_active & 1u) ? std::max(f.ramp_slope * f.value + f.ramp_intercept, 0.0f) : 0.0f;
  // Has to come before the goal is replaced, because resting is judged against the old goal. Zero
  // elapsed time brings back the soft start.
  if (growth_follower_at_rest(f)) f.elapsed = 0.0f;
  if (f.streaming) f.total += 2.0f * std::max(change, 0.0f);
  // A pinned follower learns how fast its goal runs ahead, to chase it harder.
  if (f.pinned) f.goal_speed += 2.0f * std::max(change, 0.0f);
  f.goal = new_goal;
  f.distance = std::fabs(new_goal - f.value);
  f.override_active = 0;
  f.retarget_word = 0;
  if (f.limited) {
    if (f.value > new_goal && f.value > f.limit) {
      // A shrinking follower skips the part above the limit. With limit 100 and value 500, a goal
      // of 50 starts it from 100 and a goal of 200 puts it at 200 directly.
      f.value = std::isnan(new_goal) ? f.limit : std::max(f.limit, new_goal);
      f.distance = std::fabs(new_goal - f.value);
    } else if (f.value < new_goal && new_goal > f.limit) {
      // Chase the limit first; the stepper goes on to the goal from there.
      f.override_active = 1;
      // With limit 100, a value of 20 heads for 100 first, while one already at 150 gets its own
      // value as the interim goal.
      f.override_goal = std::isnan(f.value) ? f.limit : std::max(f.value, f.limit);
    }
  }
  const bool ramp = f.distance > 1.0f / 64.0f && s0 > 1.0f / 64.0f;
  // Only the lowest bit is changed; the others keep their state.
  f.ramp_active = ramp ? (f.ramp_active | 1u) : (f.ramp_active & ~1u);
  // The line is anchored afresh even when it is off, so no stale speed is
  // left in it; at the goal itself it is off and stays as it was.
  const float d = new_goal - f.value;
  if (d != 0.0f) {
    // The line gives s0 at the current value and 0 at the new goal. From value 0 to goal 100 with
    // s0 = 50 the intercept is 50 and the slope -0.5, so halfway it reads 25.
    f.ramp_intercept = new_goal * s0 / d;
    f.ramp_slope = -s0 / d;
  }
}

}  // namespace oskel
