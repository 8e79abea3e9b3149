#pragma once
// The settings window's view: the frame (sidebar beside the page), the popup
// menu over it, and the pages.

#include <optional>
#include <utility>

#include "kiv-win-settings/settings_widgets.h"
#include "oskel-app/window_frames.h"
#include "oskel-runtime/view_context.h"

namespace kiv::settings_window {

oskel::Element settings_frame_view(oskel::Cx& cx, const SettingsWindowState& state,
                                   oskel::WindowAppearance appearance);
oskel::Element settings_sidebar_view(const SettingsWindowState& state, const SettingsView& view);
oskel::Element settings_page_host(const SettingsWindowState& state, const SettingsView& view);

// Writes or removes the autostart entry and shows what the disk then says.
void login_switch_press(SettingsWindowState& state, bool was_on);
// Sets "locale" to "system" or a known two-letter code; anything else
// changes nothing.
void language_pick(SettingsWindowState& state, std::string_view value);
oskel::Element general_page(const SettingsWindowState& state, const SettingsView& view);
oskel::Element menu_bar_page(const SettingsWindowState& state, const SettingsView& view);
oskel::Element appearance_page(const SettingsWindowState& state, const SettingsView& view);
oskel::Element vault_page(const SettingsWindowState& state, const SettingsView& view);
oskel::Element capture_page(const SettingsWindowState& state, const SettingsView& view);
oskel::Element voice_page(const SettingsWindowState& state, const SettingsView& view);
// The confirmation over the whole window while a large download waits;
// nothing otherwise.
oskel::Element large_download_dialog(const SettingsWindowState& state, const SettingsView& view);
// The open language menu under its button while no dialog waits; nothing
// when its button was not laid out (another page is shown).
oskel::Element language_menu_layer(const SettingsWindowState& state, const SettingsView& view,
                                   oskel::Cx& cx);
oskel::Element privacy_page(const SettingsWindowState& state, const SettingsView& view);

// The window's size at the last commit that knew it (UI thread).
std::optional<std::pair<float, float>> last_settings_window_size();

}  // namespace kiv::settings_window
