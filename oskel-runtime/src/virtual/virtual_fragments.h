#pragma once
// The selected text of a selection that reaches unrealised virtual-list
// rows: texts before the list, every row between the ends (realised rows
// through their nodes, the others through their texts, built on the spot
// when not kept), then texts after the list, in document order.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "oskel/selection_value.h"

namespace oskel {

struct WindowRuntimeCore;

// One call builds at most this many rows that have no kept texts.
inline constexpr size_t kSelectionRowCap = 10000;

struct VirtualFragments {
  std::vector<SelectionFragment> fragments;
  std::string text;
  bool backward = false;
  bool truncated = false;  // a limit ended the walk before the selection's end
  bool rows_cut = false;   // that limit was the number of rows built
};

// With `relative_to`, fragment paths are relative to that node's path.
std::optional<VirtualFragments> virtual_selection_fragments(
    const WindowRuntimeCore& runtime, std::optional<uint32_t> relative_to = std::nullopt);

// Appends `separator` (when given) and `piece` without passing `cap` bytes,
// cutting the piece before a partial character; true when not all fitted.
bool append_capped(std::string& text, std::optional<char> separator, std::string_view piece,
                   size_t cap);

}  // namespace oskel
