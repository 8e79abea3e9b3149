/*
 * Runs the onboarding's host calls as spawned tasks and brings their results back into the
 * window's state. Each start function copies the inputs it needs before the task begins; the task
 * never touches OnboardState directly but posts a closure that is later given the state. The
 * functions at the end apply results or changes that need more than one assignment, such as a
 * detected key conflict or an answered permission request.
 */
#include "kiv-win-setup/setup_tasks.h"

#include <algorithm>

#include "kiv-win-setup/onboard_machine.h"

namespace kiv::setup {

namespace {

// The host and the poster are copied into the task, so both live until it
// has posted, even when the window goes first.
template <class Work>
void run_task(OnboardState& state, Work work) {
  // Without a host or a poster the request is dropped silently and the related state fields keep
  // their values.
  if (!state.host || !state.post) return;
  state.host->spawn_task([host = state.host, post = state.post, work = std::move(work)]() mutable {
    work(*host, post);
  });
}

}  // namespace

void start_probe_engine_task(OnboardState& state) {
  // The task works on the settings as they were at the start; edits made while the probe runs do
  // not reach it.
  run_task(state, [settings = state.settings](SetupHost& host, const OnboardPost& post) {
    std::optional<EngineProbe> engine = host.probe_engine(settings);
    post([engine](OnboardState& s) { s.engine = engine; });
  });
}

void start_download_model_task(OnboardState& state) {
  run_task(state, [settings = state.settings](SetupHost& host, const OnboardPost& post) {
    // Progress reports and the final status write the same field, and the final one is posted
    // after download_model returns. The callback owns its own copy of post.
    auto progress = [post](const ModelDownloadStatus& status) {
      post([status](OnboardState& s) { s.model_download = status; });
    };
    ModelDownloadStatus final_status = host.download_model(settings, progress);
    post([final_status](OnboardState& s) { s.model_download = final_status; });
  });
}

void start_scan_recording_apps_task(OnboardState& state) {
  run_task(state, [](SetupHost& host, const OnboardPost& post) {
    std::vector<ConflictApp> apps = host.list_recording_apps();
    post([apps](OnboardState& s) { set_conflict_apps(s, apps); });
  });
}

void start_probe_fn_usage_task(OnboardState& state) {
  run_task(state, [](SetupHost& host, const OnboardPost& post) {
    const std::optional<std::uint8_t> usage = host.query_fn_usage();
    post([usage](OnboardState& s) { s.fn_usage = usage; });
  });
}

void start_request_permission_task(OnboardState& state, core::PermissionKind kind) {
  run_task(
      state, [kind, asked = state.settings.screen_asked](SetupHost& host, const OnboardPost& post) {
        const bool granted = host.request_permission(kind, asked);
        post([granted, kind](OnboardState& s) { finish_permission_request(s, granted, kind); });
      });
}

void start_apply_login_item_task(OnboardState& state, bool on) {
  run_task(state, [on](SetupHost& host, const OnboardPost&) { host.set_login_item(on); });
}

void set_conflict_apps(OnboardState& state, std::vector<ConflictApp> apps) {
  state.conflict_apps = std::move(apps);
  const auto& dismissed = state.settings.fn_conflict_dismissed;
  // A conflict is new if at least one found app has not been dismissed: with "a" dismissed,
  // finding "a" and "b" counts, finding only "a" does not. An empty app list never counts.
  const bool new_conflict =
      !state.conflict_apps.empty() &&
      (dismissed.empty() || std::any_of(state.conflict_apps.begin(), state.conflict_apps.end(),
                                        [&](const ConflictApp& app) {
                                          return std::find(dismissed.begin(), dismissed.end(),
                                                           app.id) == dismissed.end();
                                        }));
  // The key is switched only during a first run with fn dictation on, and not when previous chords
  // are already stored, so a repeated scan does not replace them.
  if (new_conflict && state.first_run && state.settings.fn_dictate &&
      !state.previous_dictate_chords)
    switch_dictate_key(state);
}

void finish_permission_request(OnboardState& state, bool granted, core::PermissionKind kind) {
  // Only the first granted screen request writes the settings; the flag is what
  // start_request_permission_task passes to the host next time. Permissions are refreshed whatever
  // the answer.
  if (kind == core::PermissionKind::screen && granted && !state.settings.screen_asked) {
    state.settings.screen_asked = true;
    commit_settings(state);
  }
  refresh_permissions(state);
}

void reload_settings_copy(OnboardState& state) {
  // The temporary from lock() is gone at the end of this statement, before the refresh and the
  // step sync, which therefore work on the new copy.
  if (state.shared_model) state.settings = state.shared_model->lock()->settings;
  refresh_permissions(state);
  sync_onboard_step(state);
}

}  // namespace kiv::setup
