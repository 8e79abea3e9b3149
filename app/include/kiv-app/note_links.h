#pragma once
// Opening notes named from outside the window: "kiv://" links and note
// files given as launch arguments.

#include <filesystem>
#include <string_view>

#include "kiv-app/app_state.h"

namespace kiv::app {

// "kiv://open/<id>" selects that note (showing the list that holds it);
// "kiv://new?text=..." creates a note with the text and selects it.
// Anything else changes nothing.
void open_note_link(AppState& state, std::string_view link);

// A note file directly in the vault's folder opens as its note; any other
// file goes to the file window.
void open_note_file(AppState& state, const std::filesystem::path& path);

// UI thread: the launch command the socket, the first start's flags and
// the capture keys hand the application.
void run_launch_command(AppState& state, LaunchCommand command);

}  // namespace kiv::app
