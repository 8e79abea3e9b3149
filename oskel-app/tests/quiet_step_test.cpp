// An idle window's due wake without painting: the tick alone when nothing
// else needs a frame, and what the frame that follows finds.

#include <gtest/gtest.h>

#include "oskel-runtime/input_record.h"
#include "oskel-runtime/window_tick.h"

namespace oskel {
namespace {

enum class Reason : std::uint32_t { poll = 1 };

TEST(QuietStep, TheTickAloneUnlessSomethingElseNeedsAFrame) {
  struct Case {
    const char* name;
    bool one_off;  // a one-off wake is due beside the tick's timer
    bool changes;  // the tick changes the state
    bool input;    // input waits
    QuietStep expected;
  };
  const Case cases[] = {
      {"only the tick's timer, nothing changes", false, false, false, QuietStep::settled},
      {"the tick changes the state", false, true, false, QuietStep::moving},
      {"a one-off wake is due too", true, false, false, QuietStep::full_frame},
      {"input waits", false, false, true, QuietStep::full_frame},
  };
  for (const Case& c : cases) {
    WindowRuntimeCore w = window_runtime_core_make({}, "Inter", "Inter", 100, 100, 1);
    int ticks = 0;
    w.frame.tick = [&](WindowRuntimeCore&, WindowRequests& requests, double) {
      ++ticks;
      requests.wake_after.push_back({1, 0, wake_key(Reason::poll), WakeChange::request});
      return c.changes;
    };
    w.requests.wake_after.push_back({1, 0, wake_key(Reason::poll), WakeChange::request});
    if (c.one_off) w.requests.wake_after.push_back({0, 500'000'000});
    schedule_wake_times(w, 0.0);
    if (c.input) push_input_record(w.pending_input, input::WindowFocus{true});
    w.frame.needs_frame = false;
    w.tree.dirty = 0;
    w.tree.relayout = 0;
    w.frame.wall_time = 1.0;
    EXPECT_EQ(run_quiet_step(w), c.expected) << c.name;
    EXPECT_EQ(ticks, c.expected == QuietStep::full_frame ? 0 : 1) << c.name;
    if (ticks == 1) {
      // The tick's own request is the next deadline, once.
      EXPECT_EQ(w.frame.wake_times, (std::vector<double>{2.0})) << c.name;
      EXPECT_TRUE(w.requests.wake_after.empty()) << c.name;
    }
  }
}

TEST(QuietStep, AShownWindowHoldsItsFrameTimeForTheNextFrame) {
  for (const bool shown : {true, false}) {
    WindowRuntimeCore w = window_runtime_core_make({}, "Inter", "Inter", 100, 100, 1);
    w.frame.wall_time = 3.0;
    w.requests.wake_after.push_back({2, 0});
    record_held_frame(w, shown);
    if (shown) {
      EXPECT_EQ(w.hub.deferred_tick, 3.0);
      EXPECT_TRUE(w.frame.wake_times.empty());
      // The frame that follows schedules from the held time.
      flush_deferred_tick(w);
    } else {
      EXPECT_FALSE(w.hub.deferred_tick);
    }
    EXPECT_EQ(w.frame.wake_times, (std::vector<double>{5.0})) << shown;
  }
}

}  // namespace
}  // namespace oskel
