#pragma once
// Where the voice panel's text goes out to the desktop: typed into the
// focused program, read from its selection, and the window it came from.

#include <cstdint>
#include <memory>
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

// The desktop as the voice panel's threads reach it; every call blocks its
// caller until done and may come from any thread.
class VoiceOutput {
 public:
  virtual ~VoiceOutput() = default;
  virtual WindowContext active_window() = 0;
  virtual VoiceInsertResult insert_text(std::string_view text) = 0;
  virtual VoiceInsertResult type_text(std::string_view text) = 0;
  virtual Result<std::optional<std::string>> read_selection() = 0;
  virtual void open_settings_pane(SettingsPane pane) = 0;
};

// The functions above behind the interface.
std::shared_ptr<VoiceOutput> desktop_voice_output();

}  // namespace kiv::panels
