/*
 * Gives the settings window its links to the rest of the app, and tells it how a save went.
 * install_settings_window builds one host from callbacks and replaces the slot keyed "settings"
 * with a working one. Edits then leave the window as settings_changed messages, and
 * report_settings_change posts the outcome back to it. The updater and the capture state are
 * looked up at each call through weak pointers, so either may be gone by then.
 */
#include "kiv-app/settings_window_link.h"

#include <cmath>

#include "kiv-app/app_updates.h"
#include "kiv-app/grants.h"
#include "kiv-app/host_messages.h"
#include "kiv-shell/cli_link.h"
#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/settings_window_slot.h"

namespace kiv::app {

void install_settings_window(std::vector<oskel::WindowSlot>& slots, const core::Settings& settings,
                             const HostSender& host, std::optional<speech::SpeechService> speech,
                             std::shared_ptr<CaptureStateLink> capture_state,
                             std::shared_ptr<UpdaterLink> updater_link) {
  settings_window::DesktopSettingsHostParts parts;
  parts.cli_link = shell::cli_link_info();
  parts.speech = std::move(speech);
  parts.updater = [link = std::move(updater_link)]() -> std::shared_ptr<account::Updater> {
    std::shared_ptr<UpdateServices> updates;
    {
      // The mutex guards just the step from weak to shared pointer. The updater is used after it
      // is released.
      std::lock_guard lock(link->mutex);
      updates = link->updates.lock();
    }
    if (!updates || !updates->updater) return nullptr;
    // Shares the services' lifetime, so a running action keeps them.
    return {updates, updates->updater.get()};
  };
  parts.update_sink = [](std::optional<account::UpdateOutcome> outcome) {
    if (outcome) handle_update_outcome(*outcome);
  };
  parts.recording_apps = [] {
    std::vector<settings_window::RecordingAppEntry> apps;
    for (const ConflictApp& app : conflict_apps(os::recording_apps()))
      apps.push_back({app.app_id, app.display_name});
    return apps;
  };
  parts.replay_setup = [host] {
    send_host_message(host, HostMessage{HostMessageKind::replay_onboarding, 0, {}});
  };
  parts.shortcut_hold = [capture_state = std::move(capture_state)] {
    using settings_window::ShortcutHold;
    std::shared_ptr<os::CaptureKeyState> state;
    {
      // This lock ends with the block, before the state's own mutex is taken, so the two are not
      // held together here.
      std::lock_guard lock(capture_state->mutex);
      state = capture_state->state.lock();
    }
    if (!state) return ShortcutHold::none;
    std::lock_guard lock(state->mutex);
    // With no bound portal the answer is none. Once bound, it is hold if key releases are heard
    // and tap_only if they are not.
    if (!state->portal_bound) return ShortcutHold::none;
    return state->portal.releases_heard ? ShortcutHold::hold : ShortcutHold::tap_only;
  };
  const std::shared_ptr<const settings_window::SettingsHost> settings_host =
      settings_window::make_desktop_settings_host(std::move(parts));
  for (oskel::WindowSlot& slot : slots) {
    if (slot.key != "settings") continue;
    settings_window::SettingsWindowSetup setup;
    // The settings are copied out while the model is locked, so the window gets a value of its
    // own. Without a model it gets defaults.
    setup.live_settings = [model = host.model] {
      if (!model) return core::Settings{};
      return model->lock()->settings;
    };
    setup.host_sink = [host](std::unique_ptr<core::Settings> edited) {
      if (!edited) return;
      // The edited settings are moved into the message, which leaves the window's object emptied.
      send_host_message(host,
                        HostMessage{HostMessageKind::settings_changed, 0, std::move(*edited)});
    };
    setup.host = settings_host;
    // The application already holds the window's two handles.
    setup.app = slot.spec.app;
    setup.handle = slot.handle;
    // The old slot's app and handle must be read before this assignment, which overwrites them.
    slot = settings_window::settings_window_slot(settings, std::move(setup));
  }
}

void report_settings_change(const AppState& state, bool saved, double old_zoom) {
  if (!state.services || !state.services->settings_window.app) return;
  oskel::WindowAppHandle& app = *state.services->settings_window.app;
  settings_window::post_save_result(app, saved, state.settings);
  // A resize is posted after a successful save that really changed the zoom: 1.0 to 1.1 posts one,
  // while a difference below 1e-9 counts as equal.
  if (saved && std::abs(state.settings.zoom - old_zoom) >= 1e-9)
    settings_window::post_zoom_resize(app, old_zoom, state.settings.zoom);
}

}  // namespace kiv::app
