#pragma once
// Pieces the voice page's files share: a provider's name, its row in the
// step's list, and the local models it holds.

#include <string>
#include <string_view>

#include "kiv-speech/providers/provider_catalog.h"
#include "kiv-win-settings/settings_widgets.h"

namespace kiv::settings_window {

std::string provider_label(const SettingsWindowState& state, const speech::ProviderInfo& provider);

// Text colours the pills, notes and warnings share; not the palette's.
struct StatusInks {
  oskel::Color green, amber, red;
  oskel::Color green_base, amber_base;
};
StatusInks status_inks(const ui::Palette& palette);

// One provider of the shown step: its radio header, status, model control,
// note and, while open, its details.
oskel::Element voice_step_picker(const SettingsWindowState& state, const SettingsView& view,
                                 const speech::ProviderInfo& provider, bool selected,
                                 std::string_view note);

// The on-device models under the local provider's row: the languages
// spoken, the suggested and downloaded models, and the whole catalogue when
// asked for.
oskel::Element local_models_card(const SettingsWindowState& state, const SettingsView& view);

}  // namespace kiv::settings_window
