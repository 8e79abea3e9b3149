#pragma once
// What a window keeps of its text selection between frames. The ends are
// stored by key path and a copy of their text, never by node index (indexes
// change with every commit); they are resolved again whenever read.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "oskel-runtime/selection_request.h"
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

// Where an end inside a virtual-list row lies, so that it is found again
// while the row is unrealised or after rows moved.
struct RowIdentity {
  std::string list_path;
  std::string row_key;
  std::string in_row_path;  // below the row element; empty for the row itself
  uint64_t row_index = 0;
  uint64_t offset = 0;
  bool operator==(const RowIdentity&) const = default;
};

struct SelectionState {
  std::string anchor_text;                 // the anchor's text when the anchor was set
  std::optional<std::string> anchor_path;  // absent: nothing selected
  // The focus's path and its text then; no path while the focus is in the
  // anchor's text.
  std::optional<std::string> focus_path;
  std::string focus_text;
  std::optional<SelectionPress> last_press;
  std::optional<std::string> scope_path;  // the root the last selection lived in
  std::optional<RowIdentity> anchor_row;  // set when the anchor lies in a virtual-list row
  std::optional<RowIdentity> focus_row;
  // Content hashes of the realised rows wholly inside the selection, and a
  // fingerprint of the texts between its ends: a commit that changes either
  // ends the selection.
  std::unordered_map<std::string, uint64_t> selected_row_keys;
  uint64_t selection_signature = 0;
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

// The stored selection as `collect_selection_changes` last saw it.
struct SelectionChangeSnapshot {
  std::optional<std::string> anchor_path;
  std::optional<std::string> focus_path;
  uint64_t anchor_offset = 0, focus_offset = 0;
  uint64_t signature = 0;
  bool dragging = false;
  bool operator==(const SelectionChangeSnapshot&) const = default;
};

// What each element with a selection-change handler was last told, by path,
// in tree order.
struct SelectionChangeLog {
  std::optional<SelectionChangeSnapshot> snapshot;
  std::vector<std::pair<std::string, std::shared_ptr<const TextSelection>>> told;
};

struct WindowSelection {
  SelectionState state;
  // Applied before the frame's commit and again after it; with the repaint
  // flag the selection is repainted at once.
  std::optional<SelectionRequest> pending_request;
  bool pending_repaint = false;
  std::optional<SelectionCache> cache;
  // The last copy was cut at the text cap; the application may say so.
  bool last_copy_truncated = false;
  // The selection menu's one item; the application gives it in its language.
  std::string copy_label = "Copy";
  // How far the focused single-line field's text is scrolled left (points),
  // by the field's path: the caret stays put while it moves inside the
  // visible width.
  std::unordered_map<std::string, float> field_scrolls;
  SelectionChangeLog changes;
};

}  // namespace oskel
