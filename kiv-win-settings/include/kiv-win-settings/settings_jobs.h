#pragma once
// What the settings window asks of the application (its speech service) and
// the one way its slow work runs: off the UI thread when the window has a
// runner, with the result applied back on the UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiv-speech/local/speech_service.h"
#include "kiv-win-settings/settings_state.h"
#include "oskel-app/spawner.h"

namespace kiv::settings_window {

// What the desktop's shortcut portal makes of the capture chords.
enum class ShortcutHold : std::uint8_t {
  none,      // nothing bound: no GlobalShortcuts portal, or every chord refused
  tap_only,  // bound, but no release reported yet: a press is a tap
  hold,      // the portal reports releases: holding a chord holds
};

struct SettingsHost {
  // A copy of the application's speech service; none when it has none.
  // Called from worker threads.
  std::function<std::optional<speech::SpeechService>()> speech_service;
  // Asks the application to show the setup again (UI thread, returns at once).
  std::function<void()> replay_setup;
  // Hands an update action (check, download, install, retry) to the
  // application, which runs it on a thread of its own (UI thread, returns at
  // once).
  std::function<void(std::uint8_t action)> update_action;
  // Display names of other programs seen dictating on a held key (called
  // from worker threads).
  std::function<std::vector<std::string>()> hold_key_conflicts;
  // What the portal gives the capture chords now (quick; called while the
  // capture page is drawn).
  std::function<ShortcutHold()> shortcut_hold;
};

// The host's speech service, or none without a host.
std::optional<speech::SpeechService> host_speech_service(
    const std::shared_ptr<const SettingsHost>& host);

// Reads the hold-key conflicts again.
void refresh_hold_conflicts(SettingsWindowState& state);

// Runs `job`, then the step it returns on `state`: at once without a
// runner, otherwise as the runner schedules them.
void run_settings_job(SettingsWindowState& state, SettingsJob job);

// A runner that starts each job on a detached thread and hands its step to
// `post`, which must run it on the UI thread.
SettingsJobRunner threaded_job_runner(std::function<void(SettingsUiStep)> post);

}  // namespace kiv::settings_window
