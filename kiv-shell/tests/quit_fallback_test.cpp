// The quit fallback runs its action only when a wait passes unanswered.

#include "kiv-shell/quit_fallback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace kiv::shell {
namespace {

// The count and the promise are shared, and the action copies both pointers instead of `this`, so
// a fallback thread that outlives the test's locals still has valid objects.
struct Counted {
  std::shared_ptr<std::atomic<int>> runs = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::promise<void>> ran = std::make_shared<std::promise<void>>();

  std::shared_ptr<const std::function<void()>> action() const {
    return std::make_shared<const std::function<void()>>([runs = runs, ran = ran] {
      // A promise can be set only once; a second run must show up as a count of 2, not as an
      // exception.
      if (runs->fetch_add(1) == 0) ran->set_value();
    });
  }
};

TEST(QuitFallback, AnUnansweredWaitRunsTheActionOnceAndASecondStartIsIgnored) {
  Counted counted;
  QuitFallback state;
  state.action = counted.action();
  start_quit_fallback(state, std::chrono::milliseconds(20));
  ASSERT_TRUE(state.sender);
  start_quit_fallback(state, std::chrono::milliseconds(20));  // the sender is there: no thread
  ASSERT_EQ(counted.ran->get_future().wait_for(std::chrono::seconds(10)),
            std::future_status::ready);
  // Five times the wait, so a second thread, had one started, would have run the action by now.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(*counted.runs, 1);
}

TEST(QuitFallback, AMessageOrADroppedSenderStandsItDown) {
  for (const bool send : {true, false}) {
    // The longest possible wait is tried too: a deadline worked out as now plus this value would
    // overflow and could lie in the past.
    for (const auto wait : {std::chrono::milliseconds(300), std::chrono::milliseconds::max()}) {
      Counted counted;
      QuitFallback state;
      state.action = counted.action();
      start_quit_fallback(state, wait);
      ASSERT_TRUE(state.sender);
      if (send) (void)state.sender->send({});
      state.sender.reset();
      // Longer than the 300 ms wait, so a fallback still standing would have raised the count.
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      EXPECT_EQ(*counted.runs, 0) << send;
    }
  }
}

}  // namespace
}  // namespace kiv::shell
