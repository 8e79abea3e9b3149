#pragma once
// Idle stops for helper processes. Each arming bumps a generation counter;
// the stop runs only when nothing re-armed or stopped the timer during the
// delay. One waiting thread per owner (engine or helper client) serves every
// arming, instead of a sleeping thread per arming.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kiv::speech {

class IdleScheduler {
 public:
  IdleScheduler();
  ~IdleScheduler();
  IdleScheduler(const IdleScheduler&) = delete;
  IdleScheduler& operator=(const IdleScheduler&) = delete;

  // Runs `callback` after `delay` unless `generation` moved away from `armed`.
  // A later arming of the same counter replaces this one (it has bumped the
  // generation anyway), so the queue never grows past the live counters.
  void arm(std::shared_ptr<std::atomic<std::uint64_t>> generation, std::uint64_t armed,
           std::chrono::nanoseconds delay, std::function<void()> callback);

  struct State;  // shared with the scheduler's thread

 private:
  std::shared_ptr<State> m_state;
  std::thread m_thread;
};

struct IdleTimer {
  std::function<void()> callback{};
  std::shared_ptr<std::atomic<std::uint64_t>> generation =
      std::make_shared<std::atomic<std::uint64_t>>(0);
  std::chrono::nanoseconds delay{};
  std::weak_ptr<IdleScheduler> scheduler{};
};

// (Re)arms the idle stop.
void schedule_idle_stop(const IdleTimer& timer);
// Cancels any armed stop.
void cancel_idle_stop(const IdleTimer& timer);

}  // namespace kiv::speech
