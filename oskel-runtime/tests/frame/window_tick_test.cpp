/*
 * Runs a window's tick both directly and through a deferral, with the wall clock and wake times
 * set by hand. Delays queued in the requests become absolute times in the frame's sorted wake
 * list, counted from the wall time of the tick or, for a deferred tick, from the time it was
 * deferred. The boolean from a direct run tells whether the tick left anything for a frame to
 * show.
 */
#include "oskel-runtime/window_tick.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"

namespace oskel {
namespace {

void ask_wake(WindowRuntimeCore& w, uint64_t seconds, uint32_t nanos = 0) {
  w.requests.wake_after.push_back({seconds, nanos});
}

// At 2.0 the times 1.0 and 2.0 are dropped, so a time equal to the clock counts as reached. The
// half-second delay gives 2.5, sorted ahead of 3.0.
TEST(WindowTick, WithoutCallbackTheClockAndWakeTimesStillMove) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  w.frame.wall_time = 2.0;
  w.frame.wake_times = {1.0, 2.0, 3.0};
  ask_wake(w, 1);  // 3.0 again: kept once
  ask_wake(w, 0, 500'000'000);
  EXPECT_FALSE(window_run_tick(w));
  EXPECT_EQ(w.frame.wake_times, (std::vector<double>{2.5, 3.0}));
  EXPECT_TRUE(w.requests.wake_after.empty());
}

TEST(WindowTick, TheAnswerComesFromStateSettingsAndPendingWork) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  // Captured by reference, so each case swaps what the one installed tick requests.
  std::function<void(WindowRequests&)> ask;
  bool changed = false;
  w.frame.tick = [&](WindowRuntimeCore&, WindowRequests& r, double) {
    ask(r);
    return changed;
  };
  struct Case {
    const char* name;
    std::function<void(WindowRequests&)> ask;
    bool changed;
    bool expected;
  };
  const Case cases[] = {
      {"nothing", [](WindowRequests&) {}, false, false},
      {"state changed", [](WindowRequests&) {}, true, true},
      {"only a wake delay",
       [](WindowRequests& r) {
         r.wake_after.push_back({1, 0});
       },
       false, false},
      {"glyph mode as it is", [](WindowRequests& r) { r.glyph_mode = false; }, false, false},
      {"glyph mode changes", [](WindowRequests& r) { r.glyph_mode = true; }, false, true},
      {"glyph mode as it is, the surface changes",
       [](WindowRequests& r) {
         r.glyph_mode = false;
         r.linear_surface = true;
       },
       false, true},
      {"blur without focus", [](WindowRequests& r) { r.blur = true; }, false, false},
      {"a reveal",
       [](WindowRequests& r) {
         r.reveals.push_back({"k", {}, false, false});
       },
       false, true},
  };
  for (const Case& c : cases) {
    // A setting counts as a change only against the hub's current value, so each case starts again
    // from false and from empty requests.
    w.hub.glyph_mode = false;
    w.hub.linear_surface = false;
    w.requests = WindowRequests{};
    ask = c.ask;
    changed = c.changed;
    EXPECT_EQ(window_run_tick(w), c.expected) << c.name;
  }
}

TEST(WindowTick, ADeferredTickSettlesUntilAWakeTimeIsDue) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  int ticks = 0;
  w.frame.tick = [&](WindowRuntimeCore& rt, WindowRequests& r, double) {
    ++ticks;
    r.wake_after.push_back({10, 0});
    (void)rt;
    return false;
  };
  w.frame.wall_time = 1.0;
  pace_tick(w, true);
  w.frame.wall_time = 2.0;
  pace_tick(w, true);  // only the later time stays
  w.frame.wake_times = {5.0};
  ask_wake(w, 1);
  window_tick_now(w);
  EXPECT_EQ(ticks, 0);
  // The delay counts from the second deferral, 2.0 + 1 = 3.0; the first would have given 2.0.
  // Nothing was due by 2.0, so the tick stayed out.
  EXPECT_EQ(w.frame.wake_times, (std::vector<double>{3.0, 5.0}));
  EXPECT_FALSE(w.hub.deferred_tick);

  // With a due wake time the tick runs, and its own delay is scheduled at once.
  pace_tick(w, true);
  w.frame.wall_time = 5.0;
  window_tick_now(w);
  EXPECT_EQ(ticks, 1);
  // Both 3.0 and 5.0 were reached, yet the tick ran once, and its delay gives 5.0 + 10.
  EXPECT_EQ(w.frame.wake_times, (std::vector<double>{15.0}));
}

TEST(WindowTick, FlushSchedulesFromTheDeferredTime) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  ask_wake(w, 1);
  flush_deferred_tick(w);  // nothing deferred: nothing scheduled
  EXPECT_TRUE(w.frame.wake_times.empty());
  w.frame.wall_time = 4.0;
  pace_tick(w, true);
  w.frame.wall_time = 9.0;
  flush_deferred_tick(w);
  // The request left waiting by the first flush is counted from 4.0, not from the clock's 9.0.
  EXPECT_EQ(w.frame.wake_times, (std::vector<double>{5.0}));
}

}  // namespace
}  // namespace oskel
