/*
 * Runs delayed callbacks on one background thread per scheduler. Arming and cancelling both raise
 * the timer's generation counter, and an arm fires only if the counter still holds the value it
 * was armed with.
 */
#include "kiv-speech/local/idle_timer.h"

#include <algorithm>
#include <vector>

namespace kiv::speech {

// Shared with the thread, so it stays valid when a callback destroys the scheduler and the thread
// is detached.
struct IdleScheduler::State {
  std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;
  struct Arm {
    std::shared_ptr<std::atomic<std::uint64_t>> generation;
    std::uint64_t armed = 0;
    std::chrono::steady_clock::time_point due;
    std::function<void()> callback;
  };
  std::vector<Arm> pending;  // at most one per generation counter
};

namespace {

void run_scheduler(std::shared_ptr<IdleScheduler::State> state) {
  std::unique_lock lock(state->mutex);
  while (!state->stopping) {
    if (state->pending.empty()) {
      state->changed.wait(lock);
      continue;
    }
    auto next = std::min_element(state->pending.begin(), state->pending.end(),
                                 [](const auto& a, const auto& b) { return a.due < b.due; });
    // Loops again after the wait instead of firing, because an earlier arm may have been added or
    // this one replaced.
    if (std::chrono::steady_clock::now() < next->due) {
      state->changed.wait_until(lock, next->due);
      continue;
    }
    auto arm = std::move(*next);
    state->pending.erase(next);
    std::uint64_t expected = arm.armed;
    // Claims the arm atomically: armed at 5, it moves the counter to 6 and fires, but if a cancel
    // has already made it 6 the exchange fails and the callback is skipped.
    if (!arm.generation->compare_exchange_strong(expected, arm.armed + 1)) continue;
    // A callback may arm a timer or destroy the scheduler, and both take this mutex.
    lock.unlock();
    arm.callback();
    lock.lock();
  }
}

}  // namespace

IdleScheduler::IdleScheduler()
    : m_state(std::make_shared<State>()), m_thread(run_scheduler, m_state) {}

IdleScheduler::~IdleScheduler() {
  {
    std::lock_guard lock(m_state->mutex);
    m_state->stopping = true;
    m_state->pending.clear();
  }
  m_state->changed.notify_all();
  // A callback may drop the last owner on the scheduler's own thread.
  if (m_thread.get_id() == std::this_thread::get_id())
    m_thread.detach();
  else
    m_thread.join();
}

void IdleScheduler::arm(std::shared_ptr<std::atomic<std::uint64_t>> generation, std::uint64_t armed,
                        std::chrono::nanoseconds delay, std::function<void()> callback) {
  {
    std::lock_guard lock(m_state->mutex);
    // Replaces this timer's earlier arm and also sweeps out cancelled arms of others.
    std::erase_if(m_state->pending, [&](const State::Arm& arm) {
      return arm.generation == generation || arm.generation->load() != arm.armed;
    });
    m_state->pending.push_back(State::Arm{std::move(generation), armed,
                                          std::chrono::steady_clock::now() + delay,
                                          std::move(callback)});
  }
  m_state->changed.notify_all();
}

void schedule_idle_stop(const IdleTimer& timer) {
  std::uint64_t armed = ++*timer.generation;
  if (auto scheduler = timer.scheduler.lock())
    scheduler->arm(timer.generation, armed, timer.delay, timer.callback);
}

// Only voids the arm; its entry stays in the list until it falls due or the next arm sweeps it. A
// callback that has already begun is not waited for.
void cancel_idle_stop(const IdleTimer& timer) {
  ++*timer.generation;
}

}  // namespace kiv::speech
