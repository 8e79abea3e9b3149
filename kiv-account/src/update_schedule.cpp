/*
 * Runs the background update check on its own thread and lets one update step run at a time per
 * Updater. AutoCheck waits a first delay, then checks at intervals until its destructor wakes and
 * joins the thread.
 */
#include "kiv-account/update_schedule.h"

#include <pthread.h>

namespace kiv::account {

UpdateOutcome run_update_exclusively(Updater& updater, const std::function<UpdateOutcome()>& step) {
  // Tests and sets the flag in one atomic step; a caller that finds it set returns at once without
  // waiting.
  if (updater.busy.exchange(true)) return outcome::Nothing{};
  struct Release {
    std::atomic<bool>& busy;
    // Clears the flag even if step throws.
    ~Release() { busy.store(false); }
  } release{updater.busy};
  return step();
}

AutoCheck::AutoCheck(Updater& updater, std::function<void(const UpdateOutcome&)> on_outcome,
                     AutoCheckTimes times)
    : m_updater(updater), m_on_outcome(std::move(on_outcome)), m_times(times) {
  m_thread = std::thread([this] { update_auto_check(); });
}

AutoCheck::~AutoCheck() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

bool AutoCheck::sleep(std::chrono::milliseconds duration) {
  std::unique_lock lock(m_mutex);
  // True when the full time passed, false when stopping was requested.
  return !m_wake.wait_for(lock, duration, [this] { return m_stopping; });
}

void AutoCheck::update_auto_check() {
  pthread_setname_np(pthread_self(), "kiv-updates");
  if (!sleep(m_times.first_delay)) return;
  do {
    bool staged = std::holds_alternative<state::Ready>(current_update_state(m_updater));
    if (m_updater.host.auto_check_enabled() && !staged) {
      UpdateOutcome result = run_update_exclusively(
          m_updater, [this] { return check_for_update(m_updater, CheckMode::background); });
      if (!std::holds_alternative<outcome::Nothing>(result) && m_on_outcome) m_on_outcome(result);
    }
  } while (sleep(m_times.interval));
}

}  // namespace kiv::account
