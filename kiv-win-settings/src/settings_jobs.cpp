#include "kiv-win-settings/settings_jobs.h"

#include <thread>

namespace kiv::settings_window {

std::optional<speech::SpeechService> host_speech_service(
    const std::shared_ptr<const SettingsHost>& host) {
  if (!host || !host->speech_service) return std::nullopt;
  return host->speech_service();
}

void run_settings_job(SettingsWindowState& state, SettingsJob job) {
  if (!job) return;
  if (state.job_runner) {
    state.job_runner(std::move(job));
    return;
  }
  if (SettingsUiStep step = job()) step(state);
}

void refresh_hold_conflicts(SettingsWindowState& state) {
  run_settings_job(state, [host = state.host]() -> SettingsUiStep {
    std::vector<std::string> names;
    if (host && host->hold_key_conflicts) names = host->hold_key_conflicts();
    return [names = std::move(names)](SettingsWindowState& state) { state.hold_conflicts = names; };
  });
}

SettingsJobRunner threaded_job_runner(std::function<void(SettingsUiStep)> post) {
  return [post = std::move(post)](SettingsJob job) {
    // A thread that cannot start throws std::system_error, which ends the
    // program: the work must not be silently dropped.
    std::thread([post, job = std::move(job)] {
      SettingsUiStep step = job();
      if (step && post) post(std::move(step));
    }).detach();
  };
}

}  // namespace kiv::settings_window
