#pragma once
// Plain-text views of notes shared by the windows, the index and the tray.

#include <string>
#include <string_view>

namespace kiv::core {

// The plain title of a note body: its first line with text (a "## Summary"
// heading skipped), without heading marks, one list bullet, check box,
// number or quote mark, links reduced to their text, and bold, code and
// emphasis marks removed. Never empty: "Untitled" when nothing is left.
std::string note_title(std::string_view body);

}  // namespace kiv::core
