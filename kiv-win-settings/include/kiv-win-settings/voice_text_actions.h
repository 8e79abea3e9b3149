#pragma once
// The voice page's two texts: the dictionary, stored trimmed when Enter is
// pressed, and the snippets, stored exactly as typed by their Save button.

#include "kiv-win-settings/settings_state.h"

namespace kiv::settings_window {

// The fields' models, made from the stored text on first use.
oskel::EditModel& dictionary_model(SettingsWindowState& state);
oskel::EditModel& snippets_model(SettingsWindowState& state);

void dictionary_submit(SettingsWindowState& state);
// Whether the snippets field differs from what is stored.
bool snippets_changed(const SettingsWindowState& state);
void save_snippets(SettingsWindowState& state);

}  // namespace kiv::settings_window
