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

// Tag suggestions need the clean-up provider to be a local server that
// offers clean-up and answered ready at the last status refresh.
bool tag_suggestions_available(const SettingsWindowState& state);
// The switch: clone, flip "suggestTags", commit.
void suggest_tags_press(SettingsWindowState& state, bool was_on);

// The coming-soon providers' fold.
void soon_toggle_press(SettingsWindowState& state);

}  // namespace kiv::settings_window
