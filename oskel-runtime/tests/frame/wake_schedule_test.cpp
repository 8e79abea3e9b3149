// Wake reasons: a keyed reason holds one pending deadline however often it
// asks, an ended reason leaves none, and a tick that re-arms its timer on
// every frame does not pile up deadlines; a wake that only the tick's timers
// asked for runs the tick alone.

#include "frame/wake_schedule.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/gpu_motion.h"
#include "oskel-runtime/window_tick.h"

namespace oskel {
namespace {

enum class Reason : uint32_t { save = 1, poll, toast };

WakeAfter keyed(Reason reason, uint64_t seconds, uint32_t nanos = 0) {
  return {seconds, nanos, wake_key(reason), WakeChange::request};
}

WakeAfter ended(Reason reason) {
  return {0, 0, wake_key(reason), WakeChange::end};
}

TEST(WakeSchedule, EachReasonHoldsOneDeadlineAndEndingItDropsIt) {
  struct Case {
    const char* name;
    std::vector<WakeAfter> requests;
    std::vector<double> expected;
  };
  const Case cases[] = {
      {"asked again: the deadline moves", {keyed(Reason::save, 1), keyed(Reason::save, 3)}, {13}},
      {"asked earlier: the deadline moves back",
       {keyed(Reason::save, 3), keyed(Reason::save, 1)},
       {11}},
      {"two reasons: two deadlines", {keyed(Reason::save, 1), keyed(Reason::poll, 2)}, {11, 12}},
      {"ended", {keyed(Reason::save, 1), ended(Reason::save)}, {}},
      {"ended, then asked again",
       {keyed(Reason::save, 1), ended(Reason::save), keyed(Reason::save, 2)},
       {12}},
      {"ending one reason keeps another at the same time",
       {keyed(Reason::save, 1), keyed(Reason::poll, 1), ended(Reason::save)},
       {11}},
      {"ending a reason never asked for", {ended(Reason::toast)}, {}},
      {"one-off wakes stay apart from the reasons",
       {WakeAfter{2, 0}, keyed(Reason::save, 1), keyed(Reason::save, 4)},
       {12, 14}},
  };
  for (const Case& c : cases) {
    FrameState f;
    std::vector<WakeAfter> requests = c.requests;
    schedule_wakes(f, requests, 10.0);
    EXPECT_TRUE(requests.empty()) << c.name;
    EXPECT_EQ(f.wake_times, c.expected) << c.name;
    EXPECT_LE(f.keyed_wakes.size(), 2u) << c.name;
  }
}

TEST(WakeSchedule, ReachedDeadlinesGoWithTheirReasons) {
  FrameState f;
  std::vector<WakeAfter> requests = {keyed(Reason::save, 1), keyed(Reason::poll, 5), {3, 0}};
  schedule_wakes(f, requests, 0.0);
  drop_reached_wakes(f, 3.0);
  EXPECT_EQ(f.wake_times, (std::vector<double>{5.0}));
  ASSERT_EQ(f.keyed_wakes.size(), 1u);
  EXPECT_EQ(f.keyed_wakes[0].key, wake_key(Reason::poll));
  // A reason asked again after its deadline passed gets a new one.
  requests = {keyed(Reason::save, 1)};
  schedule_wakes(f, requests, 3.0);
  EXPECT_EQ(f.wake_times, (std::vector<double>{4.0, 5.0}));
}

TEST(WakeSchedule, ATickThatAsksOnEveryFrameKeepsOneDeadline) {
  HubFixture fixture;
  WindowRuntimeCore& w = fixture.core();
  int ticks = 0;
  w.frame.tick = [&](WindowRuntimeCore&, WindowRequests& requests, double) {
    ++ticks;
    requests.wake_after.push_back(keyed(Reason::poll, 30));
    return false;
  };
  for (int i = 0; i < 200; ++i) frame_tick(w, 0, 1.0 / 60);
  EXPECT_EQ(ticks, 200);
  EXPECT_EQ(w.frame.wake_times.size(), 1u);
  EXPECT_EQ(w.frame.keyed_wakes.size(), 1u);
  EXPECT_NEAR(w.frame.wake_times.front(), w.frame.wall_time + 30, 1e-6);

  // Thirty idle seconds later the one deadline runs one frame, not one per
  // frame drawn before.
  ticks = 0;
  frame_tick(w, 0, 31.0);
  EXPECT_EQ(ticks, 2);  // the deadline's frame, then the rest of the step
  EXPECT_EQ(w.frame.wake_times.size(), 1u);
}

TEST(WakeSchedule, ATimerWakeRunsTheTickAloneUnlessSomethingElseIsDue) {
  struct Case {
    const char* name;
    bool one_off;        // a one-off wake is due beside the tick's timer
    bool changes;        // the tick changes the state
    bool expected;       // a frame is needed
    bool blink = false;  // the runtime's caret blink is due instead
  };
  const Case cases[] = {
      {"only the tick's timer, nothing changes", false, false, false},
      {"the tick changes the state", false, true, true},
      {"a one-off wake is due too", true, false, true},
      {"the caret's blink is due too", true, false, true, true},
  };
  for (const Case& c : cases) {
    HubFixture fixture;
    WindowRuntimeCore& w = fixture.core();
    int ticks = 0;
    w.frame.tick = [&](WindowRuntimeCore&, WindowRequests& requests, double) {
      ++ticks;
      requests.wake_after.push_back(keyed(Reason::poll, 1));
      return c.changes;
    };
    std::vector<WakeAfter> requests = {keyed(Reason::poll, 1)};
    if (c.one_off && !c.blink) requests.push_back({0, 500'000'000});
    schedule_wakes(w.frame, requests, 0.0);
    if (c.blink) schedule_runtime_wake(w.frame, RuntimeWake::caret_blink, 0.5);
    w.frame.needs_frame = false;
    w.tree.dirty = 0;
    w.frame.wall_time = 1.0;
    const QuietStep step = run_quiet_step(w);
    // A shown window that moved on holds its frame time for the frame.
    if (step == QuietStep::moving) record_held_frame(w, true);
    EXPECT_EQ(step != QuietStep::settled, c.expected) << c.name;
    EXPECT_EQ(ticks, c.expected && c.one_off ? 0 : 1) << c.name;
    if (ticks == 1) {
      // The tick's own request is the next deadline, once.
      EXPECT_EQ(w.frame.wake_times, (std::vector<double>{2.0})) << c.name;
      EXPECT_TRUE(w.requests.wake_after.empty()) << c.name;
      // The frame that follows finds the tick already run.
      EXPECT_EQ(w.hub.deferred_tick.has_value(), c.expected) << c.name;
    }
  }
}

// Springs the GPU carries are woken through the window's own wake list, one
// 60 Hz frame after the frame before: their wake moves the motion on without
// the application's tick, unless one of its own timers fell due with it.
TEST(WakeSchedule, SpringsOnTheGpuWakeTheirNextFrameWithoutTheTick) {
  constexpr double kFrame = 1.0 / 60;
  for (const bool timer_due : {false, true}) {
    SCOPED_TRACE(timer_due ? "the application's timer is due too" : "only the springs");
    HubFixture fixture;
    WindowRuntimeCore& w = fixture.core();
    int ticks = 0;
    w.frame.tick = [&](WindowRuntimeCore&, WindowRequests&, double) {
      ++ticks;
      return false;
    };
    w.frame.needs_frame = false;
    w.tree.dirty = 0;
    w.tree.relayout = 0;
    w.frame.wall_time = 1.0;
    std::vector<WakeAfter> timer = {keyed(Reason::poll, 0, timer_due ? 10'000'000 : 500'000'000)};
    schedule_wakes(w.frame, timer, 1.0);
    GpuMotionBatch batch;
    batch.tree_generation = w.tree.tree_generation;
    batch.records = w.paint.list.instances.size();
    batch.settles_at = w.motion.store.clock + 1.0;
    hold_gpu_motion(w, batch);
    ASSERT_FALSE(w.frame.wake_times.empty());
    EXPECT_DOUBLE_EQ(w.frame.wake_times.front(), timer_due ? 1.01 : 1.0 + kFrame);

    w.frame.wall_time = 1.0 + kFrame;
    EXPECT_FALSE(window_wake_needs_frame(w)) << "the springs' wake is no whole frame";
    EXPECT_EQ(run_quiet_step(w), QuietStep::moving);
    EXPECT_EQ(ticks, timer_due ? 1 : 0);
    // The frame the wake brings moves the springs and wakes the next one.
    ASSERT_TRUE(step_gpu_motion(w, kFrame));
    EXPECT_DOUBLE_EQ(w.frame.wake_times.front(), w.frame.wall_time + kFrame);

    EXPECT_TRUE(drop_gpu_motion(w));
    EXPECT_TRUE(w.frame.needs_frame) << "the runtime's frames move the springs again";
    EXPECT_FALSE(drop_gpu_motion(w));
    const std::vector<double> left = timer_due ? std::vector<double>{} : std::vector<double>{1.5};
    EXPECT_EQ(w.frame.wake_times, left) << "the springs' wake went with the batch";
  }
}

// Springs that come to rest, or a tree that changed under them, wake no
// further frame of theirs: a whole frame draws what follows.
TEST(WakeSchedule, SpringsThatRestOrWhoseTreeChangedWakeNoFurtherFrame) {
  for (const bool dirty : {false, true}) {
    HubFixture fixture;
    WindowRuntimeCore& w = fixture.core();
    w.frame.wall_time = 2.0;
    GpuMotionBatch batch;
    batch.tree_generation = w.tree.tree_generation;
    batch.records = w.paint.list.instances.size();
    batch.settles_at = w.motion.store.clock + (dirty ? 1.0 : 0.01);
    hold_gpu_motion(w, batch);
    w.tree.dirty = dirty ? 1 : 0;
    w.frame.wake_times.clear();
    w.frame.keyed_wakes.clear();
    EXPECT_FALSE(step_gpu_motion(w, 0.02)) << dirty;
    EXPECT_TRUE(w.frame.wake_times.empty()) << dirty;
  }
}

}  // namespace
}  // namespace oskel
