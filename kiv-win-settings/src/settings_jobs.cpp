#include "kiv-win-settings/settings_jobs.h"

#include "base/detached_thread.h"
#include "kiv-win-settings/provider_actions.h"

namespace kiv::settings_window {

std::optional<speech::SpeechService> host_speech_service(
    const std::shared_ptr<const SettingsHost>& host) {
  if (!host) return std::nullopt;
  return host->speech_service();
}

void run_settings_job(SettingsWindowState& state, SettingsJob job) {
  if (!job) return;
  // Asked anew for every job.
  if (state.job_runner && !(state.host && state.host->runs_inline())) {
    state.job_runner(std::move(job));
    return;
  }
  if (SettingsUiStep step = job()) step(state);
}

void refresh_recording_apps(SettingsWindowState& state) {
  if (!state.host) return;
  run_settings_job(state, [host = state.host]() -> SettingsUiStep {
    return [apps = host->list_recording_apps()](SettingsWindowState& state) {
      state.recording_apps = apps;
    };
  });
}

void refresh_permissions(SettingsWindowState& state) {
  if (!state.host) return;
  run_settings_job(state, [host = state.host, asked = state.settings.screen_asked]() {
    const PermissionStatus status = host->permission_status(asked);
    return SettingsUiStep([status](SettingsWindowState& s) {
      s.permission_rows = core::permission_rows(status, s.ui_language);
    });
  });
}

void permission_allow_press(SettingsWindowState& state, core::PermissionKind kind) {
  if (!state.host) return;
  // One job, so the rows are read only after the request.
  run_settings_job(state, [host = state.host, kind, asked = state.settings.screen_asked]() {
    host->request_permission(kind, asked);
    const PermissionStatus status = host->permission_status(asked);
    return SettingsUiStep([status](SettingsWindowState& s) {
      s.permission_rows = core::permission_rows(status, s.ui_language);
    });
  });
}

void refresh_update_status(SettingsWindowState& state) {
  if (!state.host) return;
  run_settings_job(state, [host = state.host]() {
    return SettingsUiStep(
        [update = host->update_status()](SettingsWindowState& s) { s.update_state = update; });
  });
}

void initial_status_load(SettingsWindowState& state) {
  if (!state.host) return;
  run_settings_job(state, [host = state.host]() {
    return SettingsUiStep([on = host->login_item_enabled()](SettingsWindowState& s) {
      s.login_item = on ? LoginItemState::on : LoginItemState::off;
    });
  });
  refresh_update_status(state);
  refresh_recording_apps(state);
  run_settings_job(state, [host = state.host]() {
    return SettingsUiStep(
        [skill = host->agent_skill_status()](SettingsWindowState& s) { s.skill_status = skill; });
  });
  run_settings_job(state, [host = state.host]() {
    return SettingsUiStep(
        [link = host->cli_link_status()](SettingsWindowState& s) { s.cli_link = link; });
  });
  refresh_permissions(state);
  refresh_provider_statuses(state);
}

SettingsJobRunner threaded_job_runner(std::function<void(SettingsUiStep)> post) {
  return [post = std::move(post)](SettingsJob job) {
    spawn_detached([post, job = std::move(job)] {
      SettingsUiStep step = job();
      if (step && post) post(std::move(step));
    });
  };
}

}  // namespace kiv::settings_window
