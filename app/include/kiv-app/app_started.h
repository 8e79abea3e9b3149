#pragma once
// The main application's start on the UI thread, once its window and state
// exist: the vault jobs, the global capture keys, the tray and the note
// links start-up queued.

#include "kiv-app/app_state.h"

namespace kiv::app {

void on_app_started(AppState& state);

// Starts the jobs of the open vault (change watch, image text, tags); the
// handle replaces `vault_watcher`, which stops the previous vault's jobs.
void start_app_vault_jobs(AppState& state);

// Any thread (the key watch, the shortcut back end, the hold timer): runs
// one launch command on the main window's UI thread.
void post_launch_command(const std::shared_ptr<oskel::WindowAppHandle>& app, LaunchCommand command);

// The capture keys from the settings: a new hub the first time, the
// existing one rebuilt after a settings change; on Wayland the chords are
// bound again through the main window's shortcut service. Nothing without
// services.
void refresh_capture_keys(AppState& state);

}  // namespace kiv::app
