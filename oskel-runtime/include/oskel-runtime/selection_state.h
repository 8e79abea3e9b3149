#pragma once
// What a window keeps of its text selection between frames. The ends are
// stored by key path and a copy of their text, never by node index (indexes
// change with every commit); they are resolved again whenever read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "oskel/selection_value.h"
#include "oskel/text_units.h"

namespace oskel {

// The last press on selectable text, for counting clicks.
struct SelectionPress {
  std::string path;
  double time = 0;
  float x = 0, y = 0;
  uint8_t clicks = 0;
};

struct SelectionState {
  std::string anchor_text;                 // the anchor's text when the anchor was set
  std::optional<std::string> anchor_path;  // absent: nothing selected
  // The focus node's path and text; absent while the focus is in the anchor's node.
  std::optional<std::pair<std::string, std::string>> focus;
  std::optional<SelectionPress> last_press;
  std::optional<std::string> scope_path;  // the root the last selection lived in
  uint64_t anchor_offset = 0;
  uint64_t focus_offset = 0;
  std::pair<uint64_t, uint64_t> unit_range{};  // the pressed unit in the anchor's text
  bool dragging = false;
  bool shift_held = false;
  SelectionUnit unit = SelectionUnit::character;
};

// No selection: the ends go, the rest stays (it means nothing without them).
void clear_selection_state(SelectionState& state);

// The last built selection and what it was built from.
struct SelectionCache {
  std::optional<std::string> anchor_path;
  std::optional<std::string> focus_path;
  uint64_t commit_generation = 0;
  uint64_t anchor_offset = 0, focus_offset = 0;
  bool dragging = false;
  std::shared_ptr<const TextSelection> result;
};

struct WindowSelection {
  SelectionState state;
  std::optional<SelectionCache> cache;
  // The last copy was cut at the text cap; the application may say so.
  bool last_copy_truncated = false;
  // The selectable text under a secondary press that no element takes.
  std::optional<std::string> secondary_text;
  // The selection menu's one item; the application gives it in its language.
  std::string copy_label = "Copy";
};

}  // namespace oskel
