#pragma once
// Where the voice panel's text goes out to the desktop: typed into the
// focused program, read from its selection, and the window it came from.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "kiv-win-panels/voice_panel_state.h"

namespace kiv::panels {

// The focused window, unless it is the program itself (or a window that
// stands for it), whose context would name nothing the user worked in.
WindowContext voice_active_window();
// Dictated text: white space trimmed at both ends, then pasted (or only
// copied when no paste route works).
VoiceInsertResult insert_text(std::string_view text);
// Text typed exactly as given: a voice edit replaces the selection with it.
VoiceInsertResult type_text(std::string_view text);
// The selected text of the focused program; none when nothing is selected.
Result<std::optional<std::string>> read_selection();

// This desktop has no such panes: says so on standard error.
void open_settings_pane(SettingsPane pane);

}  // namespace kiv::panels
