#pragma once
// Small application actions the main window's views and the host messages
// share.

#include <optional>
#include <string_view>

#include "kiv-app/app_state.h"

namespace kiv::app {

// Shows the settings window (at a section once the window knows sections);
// nothing without services.
void show_settings_at(AppState& state, std::optional<std::string_view> section);
void open_key_settings(AppState& state);
void open_permissions_settings(AppState& state);
void open_dictate_settings(AppState& state);
void open_settings(AppState& state);

// The note editor's model, for the note editor element of the note rows.
oskel::EditModel& main_editor_model(AppState& state);
// 0 live view, 1 source view (the "mode-live" and "mode-source" buttons).
void set_editor_mode(AppState& state, EditorMode mode);

// After the list's filter changes (inbox/archive, search): the section
// picker closes and the open note is let go.
void list_change_reset(AppState& state);

// Copies the settings, the language and the tray request into the shared
// model the other windows read.
void publish_settings(AppState& state);

}  // namespace kiv::app
