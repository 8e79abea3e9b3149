/*
 * Drives a MotionStore through whole track lifetimes on a clock the tests set by hand, so the
 * results don't depend on real time. A track is added for a node and property, start gives it a
 * target and a transition, and each step then writes current values and fills the changed and
 * events lists. The tests read those lists straight after the step, because the next step drops
 * what the last one reported. They also look into the store's lanes, queues and clock groups to
 * see that storage is reused, tokens are answered once and motion stays continuous when targets or
 * rates change.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "oskel-motion/store.h"

namespace oskel {
namespace {

// A store on a virtual clock: each frame moves the clock and steps once.
class StoreTest : public ::testing::Test {
 protected:
  // The clock has to move first, because the step evaluates curves at the clock's present time.
  void frame(double t) {
    motion_store_advance_clock(store, t);
    motion_store_step(store);
  }

  std::uint32_t scalar(NodeId node, PropId prop, float value, std::uint8_t kind = 0) {
    const float v[] = {value};
    return motion_store_add_track(store, node, prop, kind, v);
  }

  // Starts a one-lane track and passes on the store's answer: false means no new curve was needed,
  // because the track already rests at or is heading for that target.
  bool start(std::uint32_t slot, float target, const Transition& t, std::uint64_t token = 0,
             float delay = 0, std::int32_t velocity_mode = 0, std::uint8_t retarget = 0) {
    StartSpec spec;
    spec.transition = t;
    spec.token = token;
    spec.delay = delay;
    spec.velocity_mode = velocity_mode;
    spec.retarget_mode = retarget;
    const float targets[] = {target};
    return motion_start_track(store, slot, targets, spec);
  }

  // Evaluates the curves at the present clock, so it is right even after the clock has moved
  // without a step, when store.current is still old.
  LaneSample sample(std::uint32_t slot) { return motion_lane_sample(store, slot, 0); }

  // Counts the extra curves of the first lane by walking indices in the shared pool until kNone.
  // The running curve isn't in this list, so the total is one more.
  std::size_t layered_count(std::uint32_t slot) {
    std::size_t n = 0;
    for (auto i = store.layered_head[store.first_lane[slot]]; i != kNone;
         i = store.layered_pool[i].next)
      ++n;
    return n;
  }

  // The test framework builds a new fixture for each test, so tracks, events and clock never carry
  // over.
  MotionStore store;
};

TEST_F(StoreTest, AddingAgainReturnsTheSameTrackUntouched) {
  const float colour[] = {0.1f, 0.2f, 0.3f, 1.0f};
  const std::uint32_t slot = motion_store_add_track(store, 5, 7, 5, colour);
  const float other[] = {9, 9, 9, 9};
  // The second add only finds the track; its values of 9 are ignored, which the rest check against
  // the first colour proves.
  EXPECT_EQ(motion_store_add_track(store, 5, 7, 5, other), slot);
  EXPECT_TRUE(motion_track_at_rest(store, slot, colour));
  const float two[] = {1, 2};
  // The statement runs in a child process, so the stop leaves this store as it was for the checks
  // that follow.
  EXPECT_DEATH(motion_store_add_track(store, 5, 7, 5, two),
               "property PropId\\(7\\) of NodeId\\(5\\) was created with 4 lanes, used with 2");
  std::vector<float> seventeen(17, 0.0f);
  EXPECT_DEATH(motion_store_add_track(store, 6, 1, 0, seventeen),
               "assertion failed: n > 0 && n <= MAX_LANES");
  EXPECT_DEATH(motion_store_add_track(store, 6, 1, 0, {}),
               "assertion failed: n > 0 && n <= MAX_LANES");
  EXPECT_DEATH(motion_track_assert_lanes(store, slot, 3), "was created with 4 lanes, used with 3");
}

TEST_F(StoreTest, ReleasedSlotsComeBackWithANewGeneration) {
  const float four[] = {1, 2, 3, 4};
  const std::uint32_t a = motion_store_add_track(store, 1, 1, 0, four);
  const TrackHandle old = motion_track_handle(store, a);
  const std::uint32_t first = store.first_lane[a];
  // The release is given no node, so the track is taken out of node 1's chain first; afterwards a
  // lookup by node and property finds nothing.
  motion_unlink_track(store, 1, a);
  motion_release_track(store, a);
  motion_release_track(store, a);  // a free slot is left alone
  EXPECT_FALSE(motion_handle_live(store, old));

  const float two[] = {0, 0};
  const std::uint32_t b = motion_store_add_track(store, 2, 2, 0, two);
  EXPECT_EQ(b, a);
  // The generation goes up by exactly one although release was called twice. It is what tells the
  // old handle from the new track, since both name the same slot.
  EXPECT_EQ(store.tracks[b].generation, old.generation + 1);
  EXPECT_FALSE(motion_handle_live(store, old));
  float out[5];
  EXPECT_FALSE(motion_track_final_targets(store, old.slot, old.generation, out));
  float values[2];
  EXPECT_FALSE(motion_sample_track(store, old, values, {}));
  EXPECT_NE(store.first_lane[b], first);  // a two-lane track never takes four-lane storage

  const std::uint32_t c = motion_store_add_track(store, 3, 1, 0, four);
  // Slots and lane storage are recycled separately: the old slot went to the two-lane track, while
  // the four lanes waited for the next track of that width.
  EXPECT_EQ(store.first_lane[c], first);
  EXPECT_FALSE(motion_find_track(store, 1, 1).has_value());
}

TEST_F(StoreTest, RemovingANodeReleasesItsWholeChain) {
  const std::uint32_t a = scalar(9, 0, 1.0f, 3);
  const std::uint32_t b = scalar(9, 3, 1.0f, 1);
  const std::uint32_t other = scalar(10, 0, 1.0f, 3);
  start(a, 0.0f, transition_spring(0.3f, 0.0f), 77);
  EXPECT_TRUE(node_has_live_tracks(store, 9));
  motion_remove_node(store, 9);
  EXPECT_FALSE(store.tracks[a].alive);
  EXPECT_FALSE(store.tracks[b].alive);
  EXPECT_TRUE(store.tracks[other].alive);
  EXPECT_FALSE(node_has_live_tracks(store, 9));
  // Only the track started with a token reports back. The event comes at removal, without a step,
  // and completed is 0 because the spring was cut short.
  ASSERT_EQ(store.events.size(), 1u);
  EXPECT_EQ(store.events[0].token, 77u);
  EXPECT_EQ(store.events[0].completed, 0);
  EXPECT_TRUE(store.active.empty());
}

TEST_F(StoreTest, AtRestIsExact) {
  const float v[] = {1.0f, 2.0f};
  const std::uint32_t slot = motion_store_add_track(store, 1, 2, 0, v);
  EXPECT_TRUE(motion_track_at_rest(store, slot, v));
  const float near[] = {1.0f, 2.0001f};
  EXPECT_FALSE(motion_track_at_rest(store, slot, near));
  StartSpec spec;
  spec.token = 4;
  spec.velocity_mode = 0;
  const float same[] = {1.0f, 2.0f};
  // A start with nothing to move still answers its token, at once and as completed, so a caller
  // waiting on it isn't left hanging.
  EXPECT_FALSE(motion_start_track(store, slot, same, spec));  // nothing to move
  ASSERT_EQ(store.events.size(), 1u);
  EXPECT_EQ(store.events[0].kind, StoreEventKind::completion);
  EXPECT_EQ(store.events[0].completed, 1);
  EXPECT_TRUE(motion_track_at_rest(store, slot, v));
}

TEST_F(StoreTest, SpringSettlesOnItsTargetAndLeavesNothingRunning) {
  const std::uint32_t slot = scalar(1, 2, 0.0f);
  ASSERT_TRUE(start(slot, 100.0f, transition_spring(0.5f, 0.0f), 11));
  // Copied, not referenced, because the lane's running curve may change when the track settles and
  // the copy is needed afterwards.
  const MotionCurve curve = store.running[store.first_lane[slot]];
  double t = 0;
  bool settled = false;
  // The limit of 300 frames is five seconds at 60 Hz, so a spring that never settles fails the
  // test and doesn't hang it.
  for (int i = 0; i < 300 && !settled; ++i) {
    t += 1.0 / 60;
    frame(t);
    for (const StoreEvent& e : store.events) settled |= e.kind == StoreEventKind::settled;
    if (!settled) {
      EXPECT_EQ(store.current[store.first_lane[slot]], 100.0f + curve_sample(curve, t).offset);
    }
  }
  ASSERT_TRUE(settled);
  EXPECT_GE(t, curve.end);
  // Together with the line above this pins settling to the first frame at or after the curve's
  // end, neither a frame early nor a frame late.
  EXPECT_LT(t - 1.0 / 60, curve.end);
  EXPECT_EQ(store.current[store.first_lane[slot]], 100.0f);
  EXPECT_EQ(store.velocity[store.first_lane[slot]], 0.0f);
  EXPECT_TRUE(store.active.empty());
  ASSERT_EQ(store.events.size(), 2u);
  EXPECT_EQ(store.events[1].token, 11u);
  EXPECT_EQ(store.events[1].completed, 1);
  const float at[] = {100.0f};
  EXPECT_TRUE(motion_track_at_rest(store, slot, at));
  // One more step must come up empty: settled tracks leave the active list, report no change and
  // ask for no wake-up.
  frame(t + 1);
  EXPECT_TRUE(store.events.empty());
  EXPECT_TRUE(store.changed.empty());
  EXPECT_FALSE(motion_next_deadline(store).has_value());
}

TEST_F(StoreTest, RestartRetargetIsContinuous) {
  const std::uint32_t slot = scalar(1, 2, 0.0f);
  start(slot, 100.0f, transition_spring(0.4f, 0.3f));
  frame(0.1);
  const LaneSample before = sample(slot);
  // The curve works on the offset to the target, so a new target needs a new offset: a value of 50
  // would become 50 - (-40) = 90. Value and velocity must carry over, apart from float rounding.
  start(slot, -40.0f, transition_spring(0.4f, 0.3f));
  const LaneSample after = sample(slot);
  EXPECT_NEAR(after.value, before.value, 1e-3);
  EXPECT_NEAR(after.velocity, before.velocity, 1e-2);
  EXPECT_EQ(store.target[store.first_lane[slot]], -40.0f);
}

TEST_F(StoreTest, AdditiveRetargetsCollapseAtEightCurves) {
  const std::uint32_t slot = scalar(1, 2, 0.0f);
  // Ease-in-out starts with slope 0, so every added curve starts without speed
  // and the sum stays continuous in velocity too.
  const Transition tween = transition_tween(1.0f, easing_ease_in_out());
  double t = 0;
  // The starts are 10 ms apart and the tweens last a second, so none finishes during the loop. The
  // eighth start gives one running and seven layered curves; the ninth would exceed eight, so
  // everything is folded into one that keeps value and speed.
  for (int i = 1; i <= 9; ++i) {
    t += 0.01;
    motion_store_advance_clock(store, t);
    const LaneSample before = sample(slot);
    start(slot, 10.0f * i, tween);
    const LaneSample after = sample(slot);
    EXPECT_LE(1 + layered_count(slot), 8u);
    EXPECT_NEAR(after.value, before.value, 1e-3) << i;
    EXPECT_NEAR(after.velocity, before.velocity, 1e-2) << i;
    if (i == 9) {
      EXPECT_EQ(layered_count(slot), 0u);  // collapsed into one curve
    }
  }
  frame(t + 2.0);
  // The last start was at 0.09 s, so by 2.09 s its tween is over and the lane must hold 10 * 9
  // exactly, with nothing left from the earlier curves.
  EXPECT_EQ(store.current[store.first_lane[slot]], 90.0f);
  EXPECT_TRUE(store.active.empty());
}

TEST_F(StoreTest, DecayCoastsToWhereItsMomentumCarries) {
  const std::uint32_t still = scalar(1, 2, 3.0f);
  EXPECT_TRUE(start(still, 50.0f, transition_decay(5.0f)));
  // Decay has no use for the requested target of 50. Without velocity it goes nowhere, so the
  // target becomes the present value.
  EXPECT_EQ(store.target[store.first_lane[still]], 3.0f);
  EXPECT_EQ(store.running[store.first_lane[still]].kind, CurveKind::settled);

  const std::uint32_t moving = scalar(2, 2, 3.0f);
  StartSpec spec;
  spec.transition = transition_decay(5.0f);
  spec.velocity_mode = 2;
  spec.velocity = 100.0f;
  const float target[] = {0.0f};
  motion_start_track(store, moving, target, spec);
  // The resting point is value plus velocity over rate: 3 + 100 / 5 = 23. The passed target of 0
  // is replaced by it.
  EXPECT_EQ(store.target[store.first_lane[moving]], 23.0f);
  EXPECT_EQ(sample(moving).value, 3.0f);
  EXPECT_EQ(sample(moving).velocity, 100.0f);
}

TEST_F(StoreTest, ReducedMotionRewritesTransitionsByValueKind) {
  store.reduced_motion = true;
  const std::uint32_t opacity = scalar(1, 0, 0.0f, 3);
  const std::uint32_t offset = scalar(1, 2, 0.0f, 0);
  const std::uint32_t other = scalar(1, 100, 0.0f, 8);
  const std::uint32_t coasting = scalar(1, 101, 0.0f, 0);
  start(opacity, 1.0f, transition_spring(0.5f, 0.0f));
  start(offset, 1.0f, transition_spring(0.5f, 0.0f));
  start(other, 1.0f, transition_spring(0.5f, 0.0f));
  StartSpec spec;
  spec.transition = transition_decay(2.0f);
  // The velocity is needed to see the result: a decay from rest would be settled anyway and look
  // like a rewritten one.
  spec.velocity_mode = 2;
  spec.velocity = 4.0f;
  const float t[] = {0.0f};
  motion_start_track(store, coasting, t, spec);

  // With reduced motion, a spring on kind 3 becomes a short tween, on kind 0 a jump to the target,
  // and on kind 8 it stays a spring. The coasting track is also kind 0 but keeps its decay, so the
  // transition matters as well as the kind.
  const MotionCurve& fade = store.running[store.first_lane[opacity]];
  EXPECT_EQ(fade.kind, CurveKind::tween);
  EXPECT_EQ(fade.p[1], 0.18f);
  EXPECT_EQ(fade.easing, easing_ease_in_out());
  EXPECT_EQ(store.running[store.first_lane[offset]].kind, CurveKind::settled);
  EXPECT_EQ(sample(offset).value, 1.0f);
  EXPECT_EQ(store.running[store.first_lane[other]].kind, CurveKind::critical);
  EXPECT_EQ(store.running[store.first_lane[coasting]].kind, CurveKind::decay);
}

TEST_F(StoreTest, DelayedStartWaitsAndASecondStartDropsIt) {
  const std::uint32_t slot = scalar(1, 2, 0.0f);
  frame(2.0);
  start(slot, 10.0f, transition_spring(0.3f, 0.0f), 0, 0.5f);
  EXPECT_EQ(*motion_next_deadline(store), 2.5);
  frame(2.25);
  EXPECT_EQ(store.current[store.first_lane[slot]], 0.0f);
  float final_target[1];
  // The final target already counts the waiting start: it reads 10 while the lane still shows 0.
  motion_track_final_targets(store, slot, store.tracks[slot].generation, final_target);
  EXPECT_EQ(final_target[0], 10.0f);
  frame(2.6);  // late frame: the curve runs as if it started at 2.5
  const MotionCurve& c = store.running[store.first_lane[slot]];
  EXPECT_EQ(c.start, 2.5);
  EXPECT_EQ(store.current[store.first_lane[slot]], 10.0f + curve_sample(c, 2.6).offset);

  const std::uint32_t other = scalar(2, 2, 0.0f);
  start(other, 10.0f, transition_spring(0.3f, 0.0f), 0, 0.5f);
  start(other, 20.0f, transition_spring(0.3f, 0.0f), 0, 0.0f);
  // Left in the queue, the first start would fire at 2.6 + 0.5 = 3.1 and pull the lane towards 10.
  EXPECT_EQ(store.queued_head[store.first_lane[other]], kNone);
  frame(5.0);
  EXPECT_EQ(store.current[store.first_lane[other]], 20.0f);
}

TEST_F(StoreTest, DeadlineFollowsGroupRatesAndPausedGroupsSleep) {
  const std::uint32_t slow = scalar(1, 2, 0.0f);
  motion_set_node_rate(store, 1, 0.5f);
  frame(3.0);
  start(slow, 1.0f, transition_spring(0.3f, 0.0f), 0, 1.0f);
  // The delay counts in the node's own time. At rate 0.5 one second takes two on the store clock,
  // so the start at 3 is due at 3 + 1 / 0.5 = 5.
  EXPECT_EQ(*motion_next_deadline(store), 5.0);

  const std::uint32_t paused = scalar(2, 2, 0.0f);
  motion_set_node_rate(store, 2, 0.0f);
  start(paused, 1.0f, transition_spring(0.3f, 0.0f));
  EXPECT_EQ(*motion_next_deadline(store), 5.0);  // the paused track gives no deadline
  frame(3.1);
  auto reported = [&](std::uint32_t slot) {
    for (const TrackHandle& h : store.changed)
      if (h.slot == slot) return true;
    return false;
  };
  // A track started in a paused group is reported once, so its first values get out, and then
  // stays quiet until the rate changes.
  EXPECT_TRUE(reported(paused));
  frame(3.2);
  EXPECT_FALSE(reported(paused));
  // Running again, its spring continues from the group time where it stopped.
  const float frozen = sample(paused).value;
  EXPECT_EQ(frozen, 0.0f);
  motion_set_node_rate(store, 2, 1.0f);
  EXPECT_EQ(sample(paused).value, frozen);
  frame(3.3);
  EXPECT_TRUE(reported(paused));
  // The spring has now run for 0.1 s, from 3.2 to 3.3; the time spent paused is not made up.
  EXPECT_GT(store.current[store.first_lane[paused]], 0.0f);
}

TEST_F(StoreTest, GroupsAreSharedFreedAndReused) {
  scalar(1, 2, 0.0f);
  scalar(2, 2, 0.0f);
  motion_set_node_rate(store, 1, 0.5f);
  motion_set_node_rate(store, 2, 0.5f);
  // Nodes with the same rate share one clock group, and users counts its tracks.
  EXPECT_EQ(store.group[*motion_find_track(store, 1, 2)],
            store.group[*motion_find_track(store, 2, 2)]);
  const std::uint32_t g = store.group[*motion_find_track(store, 1, 2)];
  EXPECT_EQ(store.groups[g].users, 2u);
  motion_set_node_rate(store, 1, 1.0f);
  motion_set_node_rate(store, 2, 1.0f);
  EXPECT_EQ(store.groups[g].users, 0u);
  motion_set_node_rate(store, 1, 3.0f);
  // The group lost its last user when both nodes went back to rate 1, so its index is free and the
  // new rate of 3 takes it over.
  EXPECT_EQ(store.group[*motion_find_track(store, 1, 2)], g);

  // Rates that aren't finite fall back to 1 and negative ones become 0, a pause. Node 3 has no
  // tracks, so the rate is kept for the node itself.
  motion_set_node_rate(store, 3, std::nanf(""));
  EXPECT_EQ(motion_group_rate(store, 3), 1.0f);
  motion_set_node_rate(store, 3, -3.0f);
  EXPECT_EQ(motion_group_rate(store, 3), 0.0f);
  motion_set_node_rate(store, 3, std::numeric_limits<float>::infinity());
  EXPECT_EQ(motion_group_rate(store, 3), 1.0f);
}

TEST_F(StoreTest, MovingBetweenClocksShiftsTrackTimes) {
  const std::uint32_t slot = scalar(1, 2, 0.0f);
  frame(10.0);
  motion_set_node_rate(store, 1, 0.5f);
  start(slot, 5.0f, transition_spring(0.5f, 0.0f));
  const double start_time = store.running[store.first_lane[slot]].start;
  EXPECT_EQ(start_time, 10.0);
  frame(11.0);
  EXPECT_EQ(motion_node_clock(store, 1), 10.5);
  const LaneSample before = sample(slot);
  motion_set_node_rate(store, 1, 1.0f);
  // At store time 11 the half-rate clock shows 10.5, so the curve is 0.5 s old. Moving to the
  // full-rate clock shifts its start by 0.5 to 10.5, which keeps that age and so the same value
  // and velocity.
  EXPECT_EQ(store.running[store.first_lane[slot]].start, 10.5);
  const LaneSample after = sample(slot);
  EXPECT_EQ(after.value, before.value);
  EXPECT_EQ(after.velocity, before.velocity);
}

TEST_F(StoreTest, SnapReportsTheReplacedTokenAndTheChange) {
  const std::uint32_t slot = scalar(1, 2, 0.0f);
  start(slot, 5.0f, transition_spring(0.5f, 0.0f), 21);
  frame(0.1);
  const float v[] = {2.0f};
  motion_track_snap(store, slot, v);
  ASSERT_EQ(store.events.size(), 1u);
  EXPECT_EQ(store.events[0].token, 21u);
  EXPECT_EQ(store.events[0].completed, 0);
  EXPECT_TRUE(store.active.empty());
  frame(0.2);
  // The snap took the track off the active list, yet the next step still has to report the new
  // value.
  ASSERT_EQ(store.changed.size(), 1u);
  EXPECT_EQ(store.changed[0].slot, slot);
  ASSERT_EQ(store.events.size(), 1u);  // appended after the last step: seen once
  frame(0.3);
  EXPECT_TRUE(store.events.empty());
}

TEST_F(StoreTest, StartingOnAMovingTrackHandsTheTokenOver) {
  const std::uint32_t slot = scalar(1, 2, 0.0f);
  start(slot, 5.0f, transition_spring(0.5f, 0.0f), 1);
  // The target is unchanged, so the running curve goes on and only the token changes hands: the
  // old one is answered as not completed, the new one waits for the end.
  EXPECT_FALSE(start(slot, 5.0f, transition_spring(0.5f, 0.0f), 2));
  ASSERT_EQ(store.events.size(), 1u);
  EXPECT_EQ(store.events[0].token, 1u);
  EXPECT_EQ(store.events[0].completed, 0);
  EXPECT_EQ(store.tracks[slot].token, 2u);
}

TEST_F(StoreTest, RetargetStatsMeasureVelocityJumps) {
  // Measuring is off until a value is put here.
  store.retarget_stats = RetargetStats{};
  const std::uint32_t slot = scalar(1, 2, 0.0f);
  start(slot, 100.0f, transition_spring(0.5f, 0.0f));
  frame(0.05);
  const float moving = sample(slot).velocity;
  start(slot, 0.0f, transition_spring(0.5f, 0.0f), 0, 0, 1);  // velocity mode 1: given, not counted
  // The first start, from rest, isn't counted either; a retarget counts when it carries on the
  // track's own velocity.
  EXPECT_EQ(store.retarget_stats->count, 0u);
  start(slot, 50.0f, transition_spring(0.5f, 0.0f));
  EXPECT_EQ(store.retarget_stats->count, 1u);
  EXPECT_LT(store.retarget_stats->largest_jump, 1e-2f);
  (void)moving;
}

TEST_F(StoreTest, VelocityArrayShorterThanTargetsStops) {
  const float v[] = {0, 0};
  const std::uint32_t slot = motion_store_add_track(store, 1, 2, 0, v);
  const float targets[] = {1, 1};
  const float one[] = {3};
  StartSpec spec;
  spec.transition = transition_spring(0.3f, 0.0f);
  // One velocity is not spread over two lanes: a span that is too short stops the program when the
  // second lane is read.
  EXPECT_DEATH(motion_start_track(store, slot, targets, spec, std::span<const float>(one)),
               "index out of range");
}

}  // namespace
}  // namespace oskel
