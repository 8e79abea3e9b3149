#pragma once
// Who may run an update step when: one step at a time across the periodic
// check, the settings window's requests, a download and an install; and the
// periodic check itself.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "kiv-account/updater.h"

namespace kiv::account {

// Runs `step` unless another update step runs; then nothing happens.
UpdateOutcome run_update_exclusively(Updater& updater, const std::function<UpdateOutcome()>& step);

struct AutoCheckTimes {
  std::chrono::milliseconds first_delay{std::chrono::seconds(15)};
  std::chrono::milliseconds interval{std::chrono::seconds(14'400)};
};

// A background thread: after the first delay, and then every interval, a
// background check when the host allows it, nothing is staged and no other
// step runs. Outcomes other than Nothing go to `on_outcome` (open the page,
// or post the application's quit). Stops promptly when destroyed.
class AutoCheck {
 public:
  AutoCheck(Updater& updater, std::function<void(const UpdateOutcome&)> on_outcome,
            AutoCheckTimes times = {});
  ~AutoCheck();
  AutoCheck(const AutoCheck&) = delete;
  AutoCheck& operator=(const AutoCheck&) = delete;

 private:
  void update_auto_check();
  bool sleep(std::chrono::milliseconds duration);  // false when stopping

  Updater& m_updater;
  std::function<void(const UpdateOutcome&)> m_on_outcome;
  AutoCheckTimes m_times;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stopping = false;
  std::thread m_thread;
};

}  // namespace kiv::account
