#pragma once
// The voice page's read-only view of a step's fallback chain: which
// providers dictation tries, in order, before it gives up.

#include <string>
#include <vector>

#include "kiv-win-settings/settings_state.h"

namespace kiv::settings_window {

// Transcription: the chosen provider when the catalogue offers it for the
// step, else "local", then "local". Clean-up: the chosen provider under the
// same test, else nothing. No repeats; "auto" and "apple-speech" never.
std::vector<std::string> voice_step_chain(const core::Settings& settings, VoiceStep step);

// The coming-soon providers' fold.
void soon_toggle_press(SettingsWindowState& state);

}  // namespace kiv::settings_window
