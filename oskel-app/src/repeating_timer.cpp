#include "oskel-app/repeating_timer.h"

namespace oskel {

RepeatingTimer::RepeatingTimer(std::chrono::steady_clock::duration first_delay,
                               std::chrono::steady_clock::duration interval,
                               std::function<void()> fire)
    : m_thread([this, first_delay, interval, fire = std::move(fire)](std::stop_token stop) {
        // Deadlines on the monotonic clock: a spurious or early wake-up
        // waits out only the rest.
        auto due = std::chrono::steady_clock::now() + first_delay;
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_until(lock, stop, due, [] { return false; })) {
          if (stop.stop_requested()) return;
          lock.unlock();
          fire();
          lock.lock();
          due += interval;
        }
      }) {}

RepeatingTimer::~RepeatingTimer() {
  m_thread.request_stop();
  m_thread.join();
}

}  // namespace oskel
