/*
 * Checks the motion maths from the bottom up: single curves, easing functions, colour lanes, and
 * the lane tracks that run on curves. A curve is built once by curve_start from a transition, a
 * start time, an offset and a velocity, then sampled at absolute times. Offsets are measured from
 * the target, so a finished curve reads exactly 0. A lane track turns that into a value that can
 * be sent to a new target in mid-flight.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "oskel-motion/color.h"
#include "oskel-motion/curve.h"
#include "oskel-motion/lane_track.h"

namespace oskel {
namespace {

// Tolerances for offset and velocity handed to curve_start; the decay test shows that they decide
// when a curve ends.
constexpr float kTol = 1.0f / 1024.0f;
constexpr float kVelTol = 10.0f / 1024.0f;

TEST(Curve, LinearTweenRunsStraightAndHoldsItsEnd) {
  const MotionCurve c =
      curve_start(transition_tween(0.3f, easing_linear()), 1.0, 10.0f, 0.0f, kTol, kVelTol);
  EXPECT_EQ(c.kind, CurveKind::tween);
  // The end is the float duration widened to double, so a plain 0.3 would miss this exact
  // comparison by about 1.2e-8.
  EXPECT_EQ(c.end, 1.0 + static_cast<double>(0.3f));
  const CurveSample mid = curve_sample(c, 1.15);
  EXPECT_NEAR(mid.offset, 5.0f, 1e-4);
  // The offset falls by 10 in 0.3 s, which is -33.333 per second.
  EXPECT_NEAR(mid.velocity, -33.333f, 1e-2);
  // 1.3 lies just short of c.end because 0.3f is slightly above 0.3, yet the offset must already
  // be exactly 0.
  EXPECT_EQ(curve_sample(c, 1.3).offset, 0.0f);
  EXPECT_EQ(curve_sample(c, 5.0).offset, 0.0f);
}

TEST(Curve, TweenCarriesItsStartingVelocityOut) {
  const MotionCurve c =
      curve_start(transition_tween(0.5f, easing_linear()), 0.0, 0.0f, 4.0f, kTol, kVelTol);
  EXPECT_EQ(curve_sample(c, 0.0).velocity, 4.0f);
  for (double t : {0.1, 0.25, 0.4}) {
    const double u = t / 0.5;
    // With no starting offset only the velocity's share is left: duration * u * (1 - u)^2 * v0. It
    // starts with slope v0 and is flat and zero at the end; at t = 0.25 it is 0.5 * 0.5 * 0.25 * 4
    // = 0.25.
    EXPECT_NEAR(curve_sample(c, t).offset, 0.5 * u * (1 - u) * (1 - u) * 4, 1e-6);
  }
  EXPECT_EQ(curve_sample(c, 0.5).offset, 0.0f);
}

TEST(Curve, DegenerateStartsAreSettled) {
  // No duration, nothing to move, a decay without velocity, or an instant transition leaves no
  // curve to run, even where an offset or a velocity was passed in.
  struct Case {
    Transition transition;
    float x0, v0;
  } cases[] = {
      {transition_tween(0.0f, easing_linear()), 3.0f, 1.0f},
      {transition_tween(0.3f, easing_linear()), 0.0f, 0.0f},
      {transition_hermite(0.0f, 2.0f), 3.0f, 1.0f},
      {transition_decay(4.0f), 3.0f, 0.0f},
      {transition_instant(), 3.0f, 1.0f},
  };
  for (const auto& c : cases) {
    const MotionCurve curve = curve_start(c.transition, 2.0, c.x0, c.v0, kTol, kVelTol);
    EXPECT_EQ(curve.kind, CurveKind::settled);
    // A settled curve does not keep the start time of 2.0 it was given.
    EXPECT_EQ(curve.start, 0.0);
    EXPECT_EQ(curve_sample(curve, 2.1).offset, 0.0f);
  }
}

TEST(Curve, HermiteArrivesWithItsEndVelocity) {
  const MotionCurve c =
      curve_start(transition_hermite(0.4f, -2.0f), 0.0, 8.0f, 1.0f, kTol, kVelTol);
  EXPECT_EQ(curve_sample(c, 0.0).offset, 8.0f);
  EXPECT_EQ(curve_sample(c, 0.0).velocity, 1.0f);
  const CurveSample end = curve_sample(c, 0.4);
  EXPECT_NEAR(end.offset, 0.0f, 1e-5);
  // Unlike a tween, which comes to a stop, this curve reaches its target still moving at the
  // velocity named in the transition.
  EXPECT_NEAR(end.velocity, -2.0f, 1e-4);
}

TEST(Curve, DecayCoastsFromItsAmplitude) {
  const MotionCurve c = curve_start(transition_decay(5.0f), 0.0, 0.0f, 100.0f, kTol, kVelTol);
  EXPECT_EQ(c.kind, CurveKind::decay);
  // A decay ignores the starting offset of 0 and derives its own: -velocity / rate = -100 / 5 =
  // -20, the distance still to coast.
  EXPECT_EQ(curve_sample(c, 0.0).offset, -20.0f);
  EXPECT_NEAR(curve_sample(c, 0.2).offset, -20.0 * std::exp(-1.0), 1e-5);
  EXPECT_NEAR(curve_sample(c, 0.2).velocity, 100.0 * std::exp(-1.0), 1e-4);
  // The offset needs ln(20 * 1024) / 5, about 1.99 s, to fall within its tolerance; the velocity
  // needs ln(100 * 1024 / 10) / 5, about 1.85 s.
  EXPECT_NEAR(c.end, std::log(20.0 / kTol) / 5.0, 1e-9);  // the value bound is the later one
  EXPECT_EQ(curve_sample(c, c.end).offset, 0.0f);
}

TEST(Easing, CubicBezier) {
  EXPECT_NEAR(cubic_bezier_ease(0.42f, 0, 0.58f, 1, 0.5f).value, 0.5f, 1e-6);
  EXPECT_EQ(cubic_bezier_ease(0.42f, 0, 0.58f, 1, 0.0f).slope, 0.0f);
  // The slope at the very start is 0 even for the diagonal, whose slope is 1 further in.
  EXPECT_EQ(cubic_bezier_ease(0, 0, 1, 1, 0.0f).slope, 0.0f);
  EXPECT_EQ(cubic_bezier_ease(0, 0, 1, 1, 1.5f).value, 1.0f);
  // An independent solve of x(t) = u by bisection in double precision.
  const float x1 = 0.25f, y1 = 0.1f, x2 = 0.25f, y2 = 1.0f;
  for (float u = 0.05f; u < 1.0f; u += 0.1f) {
    double lo = 0, hi = 1;
    auto bez = [](double p1, double p2, double t) {
      return 3 * p1 * t * (1 - t) * (1 - t) + 3 * p2 * t * t * (1 - t) + t * t * t;
    };
    // x(t) rises steadily for control points within 0 to 1, so halving the bracket closes in on
    // the one root; 60 rounds use up the precision of a double.
    for (int i = 0; i < 60; ++i) {
      const double mid = (lo + hi) / 2;
      (bez(x1, x2, mid) < u ? lo : hi) = mid;
    }
    EXPECT_NEAR(cubic_bezier_ease(x1, y1, x2, y2, u).value, bez(y1, y2, lo), 2e-6) << u;
  }
}

TEST(Easing, StepsFollowTheFourJumpPositions) {
  // With 4 steps, u = 0.5 has passed two jumps and gives 2/4 at jump_end. jump_none spreads four
  // levels over three gaps, so 1/3 gives 1/3; jump_both makes five jumps, so 0.99 gives 4/5. A
  // count of 0 acts as one step, and u below 0 counts as 0.
  struct Case {
    std::uint16_t count;
    StepPosition position;
    float u, want;
  } cases[] = {
      {4, StepPosition::jump_end, 0.5f, 0.5f},          {4, StepPosition::jump_start, 0.0f, 0.25f},
      {4, StepPosition::jump_none, 1.0f / 3, 1.0f / 3}, {4, StepPosition::jump_both, 0.99f, 0.8f},
      {0, StepPosition::jump_end, 0.7f, 0.0f},          {0, StepPosition::jump_start, 0.2f, 1.0f},
      {4, StepPosition::jump_end, -0.5f, 0.0f},         {4, StepPosition::jump_start, -0.5f, 0.25f},
      {4, StepPosition::jump_both, 1.0f, 1.0f},
  };
  for (const auto& c : cases)
    EXPECT_FLOAT_EQ(steps_ease(c.count, c.position, c.u), c.want)
        << c.count << " " << static_cast<int>(c.position) << " " << c.u;
}

TEST(Easing, LinearPoints) {
  // An empty list is the identity, and its pointer may be null.
  EXPECT_EQ(linear_points_ease(nullptr, 0, 0.3f).value, 0.3f);
  EXPECT_EQ(linear_points_ease(nullptr, 0, 0.3f).slope, 1.0f);
  const EasePoint same[] = {{0.5f, 0.2f}, {0.5f, 0.9f}};
  // Where two points share an x the later one wins, and the slope is 0 instead of a division by
  // zero.
  EXPECT_EQ(linear_points_ease(same, 2, 0.5f).value, 0.9f);
  EXPECT_EQ(linear_points_ease(same, 2, 0.5f).slope, 0.0f);
  const EasePoint ramp[] = {{0, 0}, {0.5f, 1}, {1, 0.5f}};
  EXPECT_FLOAT_EQ(linear_points_ease(ramp, 3, 0.25f).value, 0.5f);
  EXPECT_FLOAT_EQ(linear_points_ease(ramp, 3, 0.75f).value, 0.75f);
  EXPECT_FLOAT_EQ(linear_points_ease(ramp, 3, 0.75f).slope, -1.0f);
  // Past the last point its value holds, here 0.5 and not 1.
  EXPECT_FLOAT_EQ(linear_points_ease(ramp, 3, 2.0f).value, 0.5f);
  const EasePoint backwards[] = {{1, 0}, {0, 1}};
  EXPECT_DEATH(linear_points_ease(backwards, 2, 0.5f), "linear easing points");
}

TEST(Color, LanesArePremultipliedOklab) {
  float lanes[4];
  color_to_lanes({1, 1, 1, 1}, lanes);
  EXPECT_NEAR(lanes[0], 1.0f, 1e-4);
  EXPECT_NEAR(lanes[1], 0.0f, 1e-4);
  color_to_lanes({0.2f, 0.6f, 0.9f, 0.5f}, lanes);
  EXPECT_EQ(lanes[3], 0.5f);
  const Rgba back = lanes_to_color(lanes);
  EXPECT_NEAR(back[0], 0.2f, 1e-4);
  EXPECT_NEAR(back[1], 0.6f, 1e-4);
  EXPECT_NEAR(back[2], 0.9f, 1e-4);

  color_to_lanes_linear({0.2f, 0.6f, 0.9f, 0.5f}, lanes);
  const Rgba linear = lanes_to_color_linear(lanes);
  EXPECT_NEAR(linear[0], 0.2f, 1e-4);
  EXPECT_NEAR(linear[2], 0.9f, 1e-4);
  // The two entry pairs differ by exactly one transfer function.
  float srgb_lanes[4];
  color_to_lanes({srgb_encode(0.2f), srgb_encode(0.6f), srgb_encode(0.9f), 0.5f}, srgb_lanes);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(srgb_lanes[i], lanes[i], 1e-5);

  const float faint[] = {0.3f, 0.1f, 0.1f, 0.0000005f};
  // An alpha this close to zero comes back as transparent black, which avoids dividing the colour
  // lanes by it.
  EXPECT_EQ(lanes_to_color(faint), (Rgba{0, 0, 0, 0}));
  color_to_lanes({0.5f, 0.5f, 0.5f, 2.0f}, lanes);
  EXPECT_EQ(lanes_to_color(lanes)[3], 1.0f);
  // A spring that overshoots past opaque carries its colour lanes up with its
  // alpha: divided by the lane itself, the colour stays what it is.
  color_to_lanes_linear({0.2f, 0.6f, 0.9f, 1.0f}, lanes);
  for (float& lane : lanes) lane *= 1.2f;
  const Rgba overshot = lanes_to_color_linear(lanes);
  EXPECT_NEAR(overshot[0], 0.2f, 1e-4);
  EXPECT_NEAR(overshot[1], 0.6f, 1e-4);
  EXPECT_NEAR(overshot[2], 0.9f, 1e-4);
  EXPECT_EQ(overshot[3], 1.0f);
  float three[3];
  // The length of the lane buffer is checked, so three floats stop the program and are not
  // overrun.
  EXPECT_DEATH(color_to_lanes({0, 0, 0, 1}, three), "index out of range");
}

TEST(LaneTrack, RetargetKeepsValueAndVelocity) {
  LaneTrack lane = lane_track_new(transition_spring(0.3f, 0.2f), 0.0f);
  EXPECT_EQ(lane_value_at(lane, 1.0), 0.0f);
  lane_track_retarget(lane, 10.0f, 1.0);
  const float mid = lane_value_at(lane, 1.1);
  // Both readings must come before the second retarget, which changes the track in place. The
  // offset in curves[0] is then measured from -5 instead of 10, while value and velocity have to
  // carry on unbroken.
  const float mid_vel = curve_sample(lane.curves[0], 1.1).velocity;
  lane_track_retarget(lane, -5.0f, 1.1);
  EXPECT_NEAR(lane_value_at(lane, 1.1), mid, 1e-4);
  EXPECT_NEAR(curve_sample(lane.curves[0], 1.1).velocity, mid_vel, 1e-2);
  EXPECT_EQ(lane_value_at(lane, 100.0), -5.0f);
}

TEST(LaneTrack, ProgressMotionRunsFromZeroToOne) {
  const ProgressMotion m = progress_motion_start({0, 0, 10, 10}, {50, 0, 10, 10}, 4.0, 0.0f);
  EXPECT_EQ(lane_value_at(m.progress, 4.0), 0.0f);
  EXPECT_GT(lane_value_at(m.progress, 4.16), 0.5f);
  // The motion ends at exactly 1, although the rectangles lie 50 apart: the track holds a share of
  // the way, not a distance.
  EXPECT_EQ(lane_value_at(m.progress, 6.0), 1.0f);
}

}  // namespace
}  // namespace oskel
