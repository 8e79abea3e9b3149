#pragma once
// The one way the settings window's slow work runs: off the UI thread when the window has a
// runner, with the result applied back on the UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kiv-speech/local/speech_service.h"
#include "kiv-win-settings/settings_host.h"
#include "kiv-win-settings/settings_state.h"
#include "oskel-app/spawner.h"

namespace kiv::settings_window {

// The host's speech service, or none without a host.
std::optional<speech::SpeechService> host_speech_service(
    const std::shared_ptr<const SettingsHost>& host);

// Reads the programs recording audio again.
void refresh_recording_apps(SettingsWindowState& state);
// Asks the host for the permission rows again.
void refresh_permissions(SettingsWindowState& state);
// A permission row's button: the host asks for the permission, then the
// rows are read again.
void permission_allow_press(SettingsWindowState& state, core::PermissionKind kind);
// Asks the host for the updater's state again.
void refresh_update_status(SettingsWindowState& state);
// The first answers of every status the pages show.
void initial_status_load(SettingsWindowState& state);

// Runs `job`, then the step it returns on `state`: at once without a
// runner or when the host wants its calls inline, otherwise as the runner
// schedules them.
void run_settings_job(SettingsWindowState& state, SettingsJob job);

// A runner that starts each job on a detached thread and hands its step to
// `post`, which must run it on the UI thread.
SettingsJobRunner threaded_job_runner(std::function<void(SettingsUiStep)> post);

}  // namespace kiv::settings_window
