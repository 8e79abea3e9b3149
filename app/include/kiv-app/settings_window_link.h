#pragma once
// The settings window joined to the application: its slot in place of the
// empty one, with edits sent to the main application as host messages.

#include <vector>

#include "kiv-app/app_state.h"
#include "oskel-app/spawner.h"
#include "oskel-app/window_spec.h"

namespace kiv::app {

// Replaces the slot keyed "settings" in `slots` with the settings window.
// `speech` is the application's speech service, which the voice pages use;
// `capture_state` tells the capture page what the shortcut portal gives;
// `updater_link` reaches the updater once the updates start.
void install_settings_window(std::vector<oskel::WindowSlot>& slots, const core::Settings& settings,
                             const HostSender& host, std::optional<speech::SpeechService> speech,
                             std::shared_ptr<CaptureStateLink> capture_state,
                             std::shared_ptr<UpdaterLink> updater_link);

// After the main application applied a committed copy: tells the settings
// window whether it was saved, and follows a zoom change.
void report_settings_change(const AppState& state, bool saved, double old_zoom);

}  // namespace kiv::app
