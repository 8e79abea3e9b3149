/*
 * Checks repeating and one-shot loops driven by absolute time. loop_start stores a spec with its
 * origin and phase, and may be called again at any commit: an equal spec changes nothing, a
 * changed one moves the origin. loop_sample, sequence_sample and loop_pair_sample then read the
 * track, and their flag asks for the still picture instead of the motion. Switching a loop on or
 * off and scaling a pulse or drift go through the track's intensity lane.
 */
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
  // Each key holds its easing, its place as a share of the period, its value and its weight; with
  // a period of 2 s the middle key falls at 1 s.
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
  // Held, the pulse shows its first value even at the moment of its peak.
  EXPECT_EQ(loop_sample(track, true, 11.0, 0.0), 0.0f);
}

TEST(Loop, PeriodChangeKeepsThePhase) {
  LoopTrack track = loop_track_new();
  loop_start(track, oscillate(2.0), 0.0);
  const float before = loop_sample(track, false, 0.5, 0.0);
  loop_start(track, oscillate(1.0), 0.5);
  // Half a second into a period of 2 s is phase 0.25. The new origin is the time of the change, so
  // the phase has to be stored or the pulse would jump back to its start.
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
  // The delay ends at 5.3, so 5.55 is a quarter of the 1 s period and a quarter of a full turn in
  // radians.
  EXPECT_NEAR(loop_sample(track, false, 5.55, 0.0), 0.25 * 6.2831855, 1e-5);
  EXPECT_EQ(loop_sample(track, true, 5.55, 0.0), 0.0f);
}

TEST(Loop, SequencePlaysOnceAndHolds) {
  LoopTrack track = loop_track_new();
  loop_start(track, three_keys(), 1.0);
  EXPECT_EQ(sequence_sample(track, false, 1.0)->value, 0.0f);
  EXPECT_FLOAT_EQ(sequence_sample(track, false, 2.0)->value, 4.0f);
  // At 1.5 the phase is 0.25, half way to the middle key: the value is half of 4 and the weight
  // lies between 1 and 0.5.
  const SequenceKey mid = *sequence_sample(track, false, 1.5);
  EXPECT_FLOAT_EQ(mid.value, 2.0f);
  EXPECT_FLOAT_EQ(mid.weight, 0.75f);
  EXPECT_EQ(sequence_sample(track, false, 3.0)->value, 10.0f);
  EXPECT_EQ(sequence_sample(track, false, 30.0)->value, 10.0f);
  // Held, a sequence shows its last key, where a pulse shows its first value.
  EXPECT_EQ(sequence_sample(track, true, 1.0)->value, 10.0f);
  EXPECT_EQ(loop_sample(track, false, 2.0, 0.0), 4.0f);

  LoopTrack spin = loop_track_new();
  loop_start(spin, {Spin{}, 1.0, 0.0}, 0.0);
  // Other kinds give an empty result, so only a track known to hold a sequence may be dereferenced
  // unchecked.
  EXPECT_FALSE(sequence_sample(spin, false, 0.0).has_value());
}

// Switched off, a pulse fades to its first value on a short spring and
// comes back the same way; a sequence switched off holds its last key and
// plays again from the start when switched back on.
TEST(Loop, SwitchingFadesThePulseAndReplaysTheSequence) {
  LoopTrack pulse = loop_track_new();
  loop_start(pulse, {Oscillate{0.0f, 1.0f}, 2.0, 0.0}, 0.0);
  loop_set_active(pulse, true, 0.0);  // on already: nothing changes
  // A settled curve shows that the repeated call started no new fade.
  EXPECT_EQ(pulse.intensity.curves[0].kind, CurveKind::settled);
  loop_set_active(pulse, false, 1.0);  // at the top of the pulse
  // Switching off must not jump: at that very moment the pulse still has its full value.
  EXPECT_NEAR(loop_sample(pulse, false, 1.0, 0.0), 1.0f, 1e-5);
  const float fading = loop_sample(pulse, false, 1.09, 0.0);
  EXPECT_GT(fading, 0.05f);
  EXPECT_LT(fading, 0.95f);
  EXPECT_NEAR(lane_value_at(pulse.intensity, 1.0 + 0.18 * 3), 0.0f, 0.01f);
  loop_set_active(pulse, true, 3.0);
  EXPECT_NEAR(lane_value_at(pulse.intensity, 3.0 + 0.18 * 3), 1.0f, 0.01f);

  LoopTrack once = loop_track_new();
  loop_start(once, three_keys(), 0.0);
  loop_set_active(once, false, 0.5);
  // A sequence has no fade and goes to its last key at once.
  EXPECT_EQ(sequence_sample(once, false, 0.5)->value, 10.0f);
  loop_set_active(once, true, 5.0);
  EXPECT_EQ(once.finished, 0);
  // The replay counts from the time it was switched on, so its middle key comes at 6.0.
  EXPECT_EQ(sequence_sample(once, false, 5.0)->value, 0.0f);
  EXPECT_FLOAT_EQ(sequence_sample(once, false, 6.0)->value, 4.0f);
}

TEST(Loop, ClockKeyframesFollowTheSharedClock) {
  ClockKeyframes k;
  // Two points at 0.5 make a jump from 1 to 3. The last argument of loop_sample is the clock: 0.5
  // of 2 s is phase 0.25 on the way from 0 to 1, and 1.5 is phase 0.75 on the way from 3 to 0.
  k.points = {{0.0f, 0.0f}, {0.5f, 1.0f}, {0.5f, 3.0f}, {1.0f, 0.0f}};
  k.period = 2.0f;
  k.rest = 7.0f;
  LoopTrack track = loop_track_new();
  loop_start(track, {k, 1.0, 0.0}, 0.0);
  // The time of 99 and the spec's own period of 1 have no say in the result.
  EXPECT_NEAR(loop_sample(track, false, 99.0, 0.5), 0.5f, 1e-6);
  EXPECT_NEAR(loop_sample(track, false, 99.0, 1.5), 1.5f, 1e-6);
  EXPECT_EQ(loop_sample(track, true, 99.0, 1.5), 7.0f);
}

TEST(Loop, ShiftMovesOriginAndIntensityCurves) {
  LoopTrack track = loop_track_new();
  loop_start(track, oscillate(2.0), 0.0);
  // A running fade is needed here, since shifting the origin alone would leave the intensity
  // behind and change the sample.
  lane_track_retarget(track.intensity, 0.0f, 0.0, transition_spring(0.18f, 0.0f));
  const float before = loop_sample(track, false, 0.3, 0.0);
  loop_track_shift(track, 5.0);
  EXPECT_EQ(track.origin, 5.0);
  EXPECT_EQ(loop_sample(track, false, 5.3, 0.0), before);
  // Minus infinity marks this curve's end and stays minus infinity when 5 is added.
  EXPECT_EQ(track.intensity.curves[1].end, -std::numeric_limits<double>::infinity());
}

TEST(Loop, DriftScalesWithIntensity) {
  LoopTrack track = loop_track_new();
  loop_start(track, {Drift{{0, 0}, {10, 20}}, 2.0, 0.0}, 0.0);
  const EasePoint half = *loop_pair_sample(track, false, 1.0);
  EXPECT_NEAR(half[0], 10.0f * cubic_bezier_ease(0.42f, 0, 0.58f, 1, 0.5f).value, 1e-5);
  // Held, a drift rests half way between its two points, here 10 of 20.
  EXPECT_EQ((*loop_pair_sample(track, true, 1.0))[1], 10.0f);
  // The single-value sampler gives 1 for this drift; the position comes from loop_pair_sample.
  EXPECT_EQ(loop_sample(track, false, 1.0, 0.0), 1.0f);
}

// An eased pair from (0, 0) to (10, 20): x / 10 is the eased progress.
TEST(Loop, PairSamplesFollowPhaseWrapAndSteps) {
  // Four steps at 0.6 have passed two jumps: 2/4 at the end, 3/4 at the start. At 0.35 without
  // outer jumps it is 1/3, and at 0.85 with both it is 4/5.
  struct Case {
    const char* name;
    Easing easing;
    double period, phase, time;
    bool hold;
    float progress;
  } cases[] = {
      {"linear", easing_linear(), 2.0, 0.0, 0.5, false, 0.25f},
      {"wraps after a period", easing_linear(), 2.0, 0.0, 2.5, false, 0.25f},
      {"before the start it is the phase", easing_linear(), 2.0, 0.5, -3.0, false, 0.5f},
      {"a negative phase counts from the end", easing_linear(), 2.0, -0.25, 0.0, false, 0.75f},
      {"held at half way", easing_linear(), 2.0, 0.0, 0.3, true, 0.5f},
      {"steps, jump at the end", easing_steps(4, StepPosition::jump_end), 1.0, 0.0, 0.6, false,
       0.5f},
      {"steps, jump at the start", easing_steps(4, StepPosition::jump_start), 1.0, 0.0, 0.6, false,
       0.75f},
      {"steps, no jump", easing_steps(4, StepPosition::jump_none), 1.0, 0.0, 0.35, false, 1.0f / 3},
      {"steps, jump at both", easing_steps(4, StepPosition::jump_both), 1.0, 0.0, 0.85, false,
       0.8f},
      {"no steps count as one", easing_steps(0, StepPosition::jump_start), 1.0, 0.0, 0.2, false,
       1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopTrack track = loop_track_new();
    loop_start(track, {EasedDrift{c.easing, {0, 0}, {10, 20}}, c.period, 0.0}, 0.0);
    // The phase is set after loop_start, which would otherwise overwrite it.
    track.phase = c.phase;
    const auto pair = loop_pair_sample(track, c.hold, c.time);
    ASSERT_TRUE(pair);
    EXPECT_NEAR((*pair)[0], 10 * c.progress, 1e-5);
    EXPECT_NEAR((*pair)[1], 20 * c.progress, 1e-5);
  }
  // Only the two pair kinds sample; a gain of 0 gives (0, 0).
  LoopTrack other = loop_track_new();
  loop_start(other, oscillate(2.0), 0.0);
  EXPECT_FALSE(loop_pair_sample(other, false, 1.0));
  LoopTrack faded = loop_track_new();
  loop_start(faded, {Drift{{3, 4}, {10, 20}}, 2.0, 0.0}, 0.0);
  lane_track_retarget(faded.intensity, 0.0f, 0.0, transition_instant());
  // The gain scales the whole pair, so a faded drift gives (0, 0) and not its first point (3, 4).
  EXPECT_EQ(*loop_pair_sample(faded, false, 1.0), (EasePoint{0, 0}));
}

// A view builds its sequence anew on every commit: keys equal by value
// leave it playing, a key that differs restarts it.
TEST(Loop, ASequenceOfEqualKeysKeepsPlayingAndAChangedKeyRestartsIt) {
  static constexpr EasePoint kFirst[] = {{0, 0}, {0.5f, 0.8f}, {1, 1}};
  // The contents match kFirst but the address differs, so comparing pointers would wrongly restart
  // the sequence.
  static constexpr EasePoint kSame[] = {{0, 0}, {0.5f, 0.8f}, {1, 1}};
  const auto with_arrival = [](Easing arrival) {
    LoopSpec spec = three_keys();
    std::get<Sequence>(spec.variant).keys[1].arrival = arrival;
    return spec;
  };
  // A NaN never equals itself, so a key that has one restarts the sequence on each call even when
  // nothing changed.
  const struct {
    const char* what;
    Easing first, then;
    bool restarts;
  } cases[] = {
      {"the same points in another table", easing_linear_points(kFirst, 3),
       easing_linear_points(kSame, 3), false},
      {"a shorter point list", easing_linear_points(kFirst, 3), easing_linear_points(kFirst, 2),
       true},
      {"the same steps", easing_steps(4, StepPosition::jump_end),
       easing_steps(4, StepPosition::jump_end), false},
      {"steps placed elsewhere", easing_steps(4, StepPosition::jump_end),
       easing_steps(4, StepPosition::jump_start), true},
      {"another curve", easing_cubic_bezier(0.1f, 0, 0.2f, 1),
       easing_cubic_bezier(0.1f, 0, 0.3f, 1), true},
      {"a curve with a NaN", easing_cubic_bezier(NAN, 0, 0.2f, 1),
       easing_cubic_bezier(NAN, 0, 0.2f, 1), true},
  };
  for (const auto& c : cases) {
    LoopTrack track = loop_track_new();
    loop_start(track, with_arrival(c.first), 0.0);
    // The second start comes at 1.0, so the origin alone tells whether the sequence restarted.
    loop_start(track, with_arrival(c.then), 1.0);
    EXPECT_EQ(track.origin, c.restarts ? 1.0 : 0.0) << c.what;
  }
}

TEST(LoopDeathTest, BadPeriodsAndDelaysStop) {
  LoopTrack track = loop_track_new();
  for (double period : {0.0, -1.0, std::numeric_limits<double>::infinity()})
    EXPECT_DEATH(loop_start(track, oscillate(period), 0.0),
                 "assertion failed: spec.period.is_finite\\(\\) && spec.period > 0.0");
  EXPECT_DEATH(loop_start(track, oscillate(1.0, -0.5), 0.0),
               "assertion failed: spec.delay.is_finite\\(\\) && spec.delay >= 0.0");
  // Negative zero compares equal to zero and passes the check on the delay.
  loop_start(track, oscillate(1.0, -0.0), 0.0);
  EXPECT_EQ(track.origin, 0.0);
  LoopTrack empty = loop_track_new();
  // loop_start accepts a sequence without keys; the stop comes only when it is sampled.
  loop_start(empty, {Sequence{}, 1.0, 0.0}, 0.0);
  EXPECT_DEATH(sequence_sample(empty, false, 0.5), "at least one key");
}

}  // namespace
}  // namespace oskel
