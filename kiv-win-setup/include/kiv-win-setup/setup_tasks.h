#pragma once
// Work the onboarding never does on its UI thread: each task calls one
// host operation on a thread of its own and posts one closure back with
// the result.

#include "kiv-win-setup/onboard_state.h"

namespace kiv::setup {

void start_probe_engine_task(OnboardState& state);
// Every status the download reports is posted in order; the final one last.
void start_download_model_task(OnboardState& state);
void start_scan_recording_apps_task(OnboardState& state);
void start_probe_fn_usage_task(OnboardState& state);
void start_request_permission_task(OnboardState& state, core::PermissionKind kind);
void start_apply_login_item_task(OnboardState& state, bool on);

// What the posted closures do on the UI thread.
void set_conflict_apps(OnboardState& state, std::vector<ConflictApp> apps);
void finish_permission_request(OnboardState& state, bool granted, core::PermissionKind kind);
// The application published new settings.
void reload_settings_copy(OnboardState& state);

}  // namespace kiv::setup
