/*
 * Checks, with an atomic count and promises, that a repeating timer fires after its first delay
 * and then at its interval, and that destroying it ends a pending wait early.
 */
#include "oskel-app/repeating_timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace oskel {
namespace {

using std::chrono::hours;
using std::chrono::milliseconds;

TEST(RepeatingTimer, FiresAtOnceWhenAskedAndStopsWithoutWaitingOutTheInterval) {
  std::promise<void> fired;
  std::atomic<int> count{0};
  {
    RepeatingTimer timer(milliseconds(0), hours(4), [&] {
      if (count.fetch_add(1) == 0) fired.set_value();
    });
    fired.get_future().wait();
  }  // a four-hour wait must end here, or the test never finishes
  EXPECT_EQ(count.load(), 1);
}

TEST(RepeatingTimer, AStoppedFirstDelayNeverFires) {
  std::atomic<int> count{0};
  {
    RepeatingTimer timer(hours(4), hours(4), [&] { ++count; });
  }
  EXPECT_EQ(count.load(), 0);
}

TEST(RepeatingTimer, KeepsFiringAtItsInterval) {
  std::promise<void> third;
  std::atomic<int> count{0};
  RepeatingTimer timer(milliseconds(0), milliseconds(1), [&] {
    // fetch_add returns the count before the add, so 2 marks the third call; a second set_value on
    // the promise would throw.
    if (count.fetch_add(1) == 2) third.set_value();
  });
  third.get_future().wait();
  EXPECT_GE(count.load(), 3);
}

}  // namespace
}  // namespace oskel
