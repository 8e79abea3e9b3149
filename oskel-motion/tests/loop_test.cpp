#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oskel-motion/loop.h"

namespace oskel {
namespace {

LoopSpec oscillate(double period, double delay = 0) {
  return {Oscillate{0.0f, 1.0f}, period, delay};
}

LoopSpec three_keys() {
  Sequence s;
  s.keys = {{easing_linear(), 0.0, 0.0f, 1.0f},
            {easing_linear(), 0.5, 4.0f, 0.5f},
            {easing_linear(), 1.0, 10.0f, 0.0f}};
  return {s, 2.0, 0.0};
}

TEST(Loop, OscillatePulsesOverItsPeriod) {
  LoopTrack track = loop_track_new();
  loop_start(track, oscillate(2.0), 10.0);
  const struct {
    double at;
    float want;
  } cases[] = {{10.0, 0.0f}, {10.5, 0.5f}, {11.0, 1.0f}, {11.5, 0.5f}, {12.0, 0.0f}};
  for (const auto& c : cases)
    EXPECT_NEAR(loop_sample(track, false, c.at, 0.0), c.want, 1e-5) << c.at;
  EXPECT_EQ(loop_sample(track, true, 11.0, 0.0), 0.0f);
}

TEST(Loop, PeriodChangeKeepsThePhase) {
  LoopTrack track = loop_track_new();
  loop_start(track, oscillate(2.0), 0.0);
  const float before = loop_sample(track, false, 0.5, 0.0);
  loop_start(track, oscillate(1.0), 0.5);
  EXPECT_EQ(track.phase, 0.25);
  EXPECT_EQ(track.origin, 0.5);
  EXPECT_NEAR(loop_sample(track, false, 0.5, 0.0), before, 1e-6);

  const double origin = track.origin;
  loop_start(track, oscillate(1.0), 3.0);  // unchanged spec: nothing moves
  EXPECT_EQ(track.origin, origin);
  EXPECT_EQ(track.phase, 0.25);
}

TEST(Loop, DelayHoldsPhaseZero) {
  LoopTrack track = loop_track_new();
  loop_start(track, {Spin{}, 1.0, 0.3}, 5.0);
  EXPECT_EQ(loop_sample(track, false, 5.2, 0.0), 0.0f);
  EXPECT_NEAR(loop_sample(track, false, 5.55, 0.0), 0.25 * 6.2831855, 1e-5);
  EXPECT_EQ(loop_sample(track, true, 5.55, 0.0), 0.0f);
}

TEST(Loop, SequencePlaysOnceAndHolds) {
  LoopTrack track = loop_track_new();
  loop_start(track, three_keys(), 1.0);
  EXPECT_EQ(sequence_sample(track, false, 1.0)->value, 0.0f);
  EXPECT_FLOAT_EQ(sequence_sample(track, false, 2.0)->value, 4.0f);
  const SequenceKey mid = *sequence_sample(track, false, 1.5);
  EXPECT_FLOAT_EQ(mid.value, 2.0f);
  EXPECT_FLOAT_EQ(mid.weight, 0.75f);
  EXPECT_EQ(sequence_sample(track, false, 3.0)->value, 10.0f);
  EXPECT_EQ(sequence_sample(track, false, 30.0)->value, 10.0f);
  EXPECT_EQ(sequence_sample(track, true, 1.0)->value, 10.0f);
  EXPECT_EQ(loop_sample(track, false, 2.0, 0.0), 4.0f);

  LoopTrack spin = loop_track_new();
  loop_start(spin, {Spin{}, 1.0, 0.0}, 0.0);
  EXPECT_FALSE(sequence_sample(spin, false, 0.0).has_value());
}

TEST(Loop, ClockKeyframesFollowTheSharedClock) {
  ClockKeyframes k;
  k.points = {{0.0f, 0.0f}, {0.5f, 1.0f}, {0.5f, 3.0f}, {1.0f, 0.0f}};
  k.period = 2.0f;
  k.rest = 7.0f;
  LoopTrack track = loop_track_new();
  loop_start(track, {k, 1.0, 0.0}, 0.0);
  EXPECT_NEAR(loop_sample(track, false, 99.0, 0.5), 0.5f, 1e-6);
  EXPECT_NEAR(loop_sample(track, false, 99.0, 1.5), 1.5f, 1e-6);
  EXPECT_EQ(loop_sample(track, true, 99.0, 1.5), 7.0f);
}

TEST(Loop, ShiftMovesOriginAndIntensityCurves) {
  LoopTrack track = loop_track_new();
  loop_start(track, oscillate(2.0), 0.0);
  lane_track_retarget(track.intensity, 0.0f, 0.0, transition_spring(0.18f, 0.0f));
  const float before = loop_sample(track, false, 0.3, 0.0);
  loop_track_shift(track, 5.0);
  EXPECT_EQ(track.origin, 5.0);
  EXPECT_EQ(loop_sample(track, false, 5.3, 0.0), before);
  EXPECT_EQ(track.intensity.curves[1].end, -std::numeric_limits<double>::infinity());
}

TEST(Loop, DriftScalesWithIntensity) {
  LoopTrack track = loop_track_new();
  loop_start(track, {Drift{{0, 0}, {10, 20}}, 2.0, 0.0}, 0.0);
  const EasePoint half = loop_drift_offset(track, false, 1.0);
  EXPECT_NEAR(half[0], 10.0f * cubic_bezier_ease(0.42f, 0, 0.58f, 1, 0.5f).value, 1e-5);
  EXPECT_EQ(loop_drift_offset(track, true, 1.0)[1], 10.0f);
  EXPECT_EQ(loop_sample(track, false, 1.0, 0.0), 1.0f);
}

TEST(LoopDeathTest, BadPeriodsAndDelaysStop) {
  LoopTrack track = loop_track_new();
  for (double period : {0.0, -1.0, std::numeric_limits<double>::infinity()})
    EXPECT_DEATH(loop_start(track, oscillate(period), 0.0),
                 "assertion failed: spec.period.is_finite\\(\\) && spec.period > 0.0");
  EXPECT_DEATH(loop_start(track, oscillate(1.0, -0.5), 0.0),
               "assertion failed: spec.delay.is_finite\\(\\) && spec.delay >= 0.0");
  loop_start(track, oscillate(1.0, -0.0), 0.0);
  EXPECT_EQ(track.origin, 0.0);
  LoopTrack empty = loop_track_new();
  loop_start(empty, {Sequence{}, 1.0, 0.0}, 0.0);
  EXPECT_DEATH(sequence_sample(empty, false, 0.5), "at least one key");
}

}  // namespace
}  // namespace oskel
