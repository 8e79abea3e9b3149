#pragma once
// A thread that calls `fire` after a first delay and then at every interval
// until it is destroyed: the application's timers that post work to the UI
// thread (the reminder check at once and every 30 s). Its waits end as soon
// as the timer is stopped, so quitting never waits out an interval.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace oskel {

class RepeatingTimer {
 public:
  // `fire` runs on the timer's thread; it usually posts a closure.
  RepeatingTimer(std::chrono::steady_clock::duration first_delay,
                 std::chrono::steady_clock::duration interval, std::function<void()> fire);
  ~RepeatingTimer();  // stops and joins
  RepeatingTimer(const RepeatingTimer&) = delete;
  RepeatingTimer& operator=(const RepeatingTimer&) = delete;

 private:
  std::mutex m_mutex;
  std::condition_variable_any m_wake;
  std::jthread m_thread;
};

inline constexpr std::chrono::seconds kReminderInterval{30};

}  // namespace oskel
