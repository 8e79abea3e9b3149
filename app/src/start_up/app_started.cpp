/*
 * Starts the app's background work and connects it to the main window's state. on_app_started does
 * the start-up steps in order and marks the services as started, so a later call returns at once.
 * Callbacks from the quit hook and the capture keys hold only the app handle and reach AppState by
 * posting to the main window. The vault jobs and capture keys have functions of their own, which
 * take their inputs from the current state.
 */
#include "kiv-app/app_started.h"

#include "base/detached_thread.h"
#include "kiv-app/agent_cache.h"
#include "kiv-app/app_tray.h"
#include "kiv-app/app_updates.h"
#include "kiv-app/background_results.h"
#include "kiv-app/build_identity.h"
#include "kiv-app/grants.h"
#include "kiv-app/main_post.h"
#include "kiv-app/note_links.h"
#include "kiv-app/note_recovery.h"
#include "kiv-app/panel_windows.h"
#include "kiv-app/quit.h"
#include "kiv-app/setup_windows_link.h"
#include "kiv-app/start_housekeeping.h"
#include "kiv-app/start_vault_jobs.h"
#include "kiv-os/portal_shortcut_binding.h"
#include "kiv-speech/recorder.h"

namespace kiv::app {

void start_app_vault_jobs(AppState& state) {
  if (!state.vault.cache) return;
  // Saves from the UI thread leave INDEX.md to the vault's own thread.
  core::write_index_in_background(state.vault);
  auto started = start_vault_jobs(state.vault, state.app,
                                  state.services ? state.services->speech : std::nullopt);
  // If the jobs do not start, an earlier handle is dropped too, so vault_watcher is set only after
  // a successful start.
  if (started)
    state.vault_watcher = std::make_shared<VaultJobsHandle>(std::move(*started));
  else
    state.vault_watcher.reset();
}

void post_launch_command(const std::shared_ptr<oskel::WindowAppHandle>& app,
                         LaunchCommand command) {
  post_to_main(app, [command](AppState& main, oskel::WindowRequests&) {
    run_launch_command(main, command);
  });
}

void refresh_capture_keys(AppState& state) {
  if (!state.services) return;
  AppServices& services = *state.services;
  const keys::CaptureSlots slots = core::capture_slots(state.settings);
  // The hub is created once and later calls only refresh it, so the poster and the hold limit are
  // set up on the first call alone.
  if (services.key_hub) {
    services.key_hub->refresh(slots, state.settings.fn_dictate);
  } else {
    auto poster = std::make_shared<const std::function<void(LaunchCommand)>>(
        [app = state.app](LaunchCommand command) { post_launch_command(app, command); });
    services.key_hub = std::make_shared<os::KeyHub>(slots, state.settings.fn_dictate, poster);
    {
      // This lock ends with its block, before capture_state's mutex is taken, so the two are not
      // held together here.
      std::lock_guard lock(services.key_hub->state()->mutex);
      services.key_hub->state()->hold_limit = std::chrono::seconds(speech::kMaxTakeSeconds);
    }
    std::lock_guard lock(services.capture_state->mutex);
    services.capture_state->state = services.key_hub->state();
  }
  // Runs for a new and a refreshed hub alike, so the portal bindings are given the current slots.
  os::bind_portal_shortcuts(*services.key_hub, services.shortcuts, slots);
}

void on_app_started(AppState& state) {
  if (state.services && state.services->started) return;
  if (state.services && state.services->start_window == StartWindow::onboarding) {
    if (state.app) state.app->hide();
    show_onboarding_window(state);
  }
  if (state.services)
    (void)set_quit_hook([app = state.app] {
      post_to_main(
          app, [](AppState& main, oskel::WindowRequests& requests) { quit_app(main, requests); });
    });
  start_updates(state);
  start_housekeeping(state.vault, state.settings,
                     state.services ? state.services->speech : std::nullopt);
  spawn_detached(login_handoff_job);
  start_app_vault_jobs(state);
  restore_recovered_notes(state);
  refresh_grants(state);
  refresh_capture_keys(state);
  if (state.services) state.services->started = true;
  refresh_tray(state);
  start_agent_detection(state);
  if (state.services) {
    // The links are moved to a local list first, so the loop stays valid even if opening one
    // changes pending_links. The clear is needed because a moved-from vector has no guaranteed
    // contents.
    const std::vector<std::string> links = std::move(state.services->pending_links);
    state.services->pending_links.clear();
    for (const std::string& link : links) open_note_link(state, link);
  }
  if (state.services) state.services->reminder_timer = start_reminder_timer(state.app);
}

}  // namespace kiv::app
