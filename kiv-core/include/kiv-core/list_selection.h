#pragma once
// The note list's cursor and multi-selection, by note id. Pure logic.

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace kiv::core {

struct ListSelection {
  std::vector<std::string> selected;  // in selection order, or list order for a range
  std::optional<std::string> anchor;  // where a keyboard range started
  std::optional<std::string> cursor;  // the current note

  bool operator==(const ListSelection&) const = default;
};

using VisibleIds = std::span<const std::string>;

std::optional<std::string> step_cursor(VisibleIds visible, const std::optional<std::string>& cursor,
                                       int step);
std::vector<std::string> select_range(VisibleIds visible, const std::optional<std::string>& anchor,
                                      const std::string& cursor);
ListSelection move_selection(VisibleIds visible, const ListSelection& state, int step, bool extend);

// Returns (new cursor, new selection) for a click with Control (toggle)
// and/or Shift (range) held.
std::pair<std::string, std::vector<std::string>> select_click(
    VisibleIds visible, const std::optional<std::string>& anchor,
    const std::vector<std::string>& selected, const std::string& clicked, bool toggle, bool range);

// Where the cursor goes when the list changes: it stays when still shown,
// else the next note after it that is still shown, else the nearest before.
std::optional<std::string> repair_cursor(VisibleIds before, VisibleIds after,
                                         const std::optional<std::string>& cursor);

}  // namespace kiv::core
