// A shown, idle window woken by its own timer on a private Xvfb: each turn
// of the timer runs a whole frame, and a frame that shows nothing new adds
// nothing to what the X server sees drawn.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "window_test_support.h"
#include "x11_testkit/damage_watch.h"
#include "x11_testkit/window_tools.h"
#include "x11_window_test.h"

namespace oskel {
namespace {

using kiv::testkit::send_delete_window;
using test::eventually;
using test::ProbeWindow;

class X11RuntimeWake : public test::X11WindowTest {};

TEST_F(X11RuntimeWake, AnIdleWindowsOwnTimerRunsAFrameThatPresentsNothingNew) {
  struct Seen {
    std::atomic<bool> armed = false;
    std::atomic<int> ticks = 0;
    std::atomic<std::uint64_t> first_frame = 0;
    std::atomic<std::uint64_t> last_frame = 0;
  };
  auto seen = std::make_shared<Seen>();
  ProbeWindow probe{.key = "timer", .title = "Timer", .size = {320, 240}};
  probe.make_frames = [seen] {
    auto frames = test::text_card_frames();
    // The application's own reason, every 50 ms; the tick never changes
    // what the window shows.
    frames->core().frame.tick = [seen](WindowRuntimeCore& runtime, WindowRequests& requests,
                                       double) {
      requests.wake_after.push_back({.seconds = 0, .nanos = 50'000'000, .key = WakeKey{7}});
      if (!seen->armed.load()) return false;
      if (seen->ticks.fetch_add(1) == 0) seen->first_frame.store(runtime.frame.frames);
      seen->last_frame.store(runtime.frame.frames);
      return false;
    };
    return std::unique_ptr<WindowFrames>(std::move(frames));
  };
  auto result = run({probe}, [&] {
    const uint32_t id = window_id("Timer");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(eventually([&] { return viewable(id); }));
    auto watch = kiv::testkit::DamageWatch::start(display(), id);
    ASSERT_TRUE(watch) << watch.error().message;
    // The first frames land before the count starts.
    while (watch->wait(std::chrono::milliseconds(1000))) {
    }
    watch->take();
    seen->armed.store(true);
    EXPECT_TRUE(eventually([&] { return seen->last_frame.load() - seen->first_frame.load() >= 5; }))
        << seen->ticks.load() << " ticks ran in frames " << seen->first_frame.load() << " to "
        << seen->last_frame.load();
    seen->armed.store(false);
    EXPECT_EQ(watch->take(), 0u) << "frames that showed nothing new were presented";
    ASSERT_TRUE(send_delete_window(display(), id));
  });
  EXPECT_EQ(result, std::nullopt);
}

}  // namespace
}  // namespace oskel
