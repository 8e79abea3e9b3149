#pragma once
// The selection as handlers read it, and what a text element gives copying:
// the source text a copy takes instead of the shown one, and the element's
// own say over the copied text.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oskel/callback.h"

namespace oskel {

// The selected piece of one text node.
struct SelectionFragment {
  std::string path;
  std::string text;  // the copied form; empty when it cannot be taken
  std::optional<std::string> key;
  uint64_t start = 0, end = 0;
  uint64_t length = 0;  // of the node's text
  bool whole = false;   // covers all of the text that is not skipped
  bool operator==(const SelectionFragment&) const = default;
};

// The selection as handlers and paint read it; shared, never copied.
struct TextSelection {
  std::vector<SelectionFragment> fragments;  // tree order
  std::string text;                          // joined
  bool backward = false;                     // the focus lies before the anchor
  bool truncated = false;                    // the joined text was cut at its cap
};

// Copying a text that shows something else (rendered markup, replaced
// tokens) takes slices of `text`; `offsets` pairs (source offset, shown
// offset), ascending by shown offset, say where shown bytes come from.
struct CopySource {
  std::string text;
  std::vector<std::pair<uint32_t, uint32_t>> offsets;
};

// An element's copy of the selection inside it: the text to copy, or none
// to keep the joined text.
using CopyHandler = Callback<std::optional<std::string>(const TextSelection&)>;

}  // namespace oskel
