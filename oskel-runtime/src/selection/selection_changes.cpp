#include "selection/selection_changes.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/selected_text.h"
#include "selection/text_selection.h"
#include "selection/virtual_selection.h"

namespace oskel {
namespace {

using Told = std::vector<std::pair<std::string, std::shared_ptr<const TextSelection>>>;

SelectionChangeSnapshot snapshot_of(const SelectionState& s) {
  SelectionChangeSnapshot snap;
  snap.anchor_path = s.anchor_path;
  if (s.focus_path) snap.focus_path = *s.focus_path;
  snap.anchor_offset = s.anchor_offset;
  snap.focus_offset = s.focus_offset;
  snap.signature = s.selection_signature;
  snap.dragging = s.dragging;
  return snap;
}

bool same_selection(const std::shared_ptr<const TextSelection>& a,
                    const std::shared_ptr<const TextSelection>& b) {
  return a == b || (a && b && a->fragments == b->fragments);
}

// The entry under `key`, or, for an element whose key path changed, the
// first one in the same key scope: it keeps what it was told.
std::optional<std::shared_ptr<const TextSelection>> take_told(Told& told, const std::string& key) {
  auto it = std::find_if(told.begin(), told.end(), [&](const auto& e) { return e.first == key; });
  if (it == told.end()) {
    it = std::find_if(told.begin(), told.end(),
                      [&](const auto& e) { return same_key_scope(e.first, key); });
  }
  if (it == told.end()) return std::nullopt;
  std::shared_ptr<const TextSelection> value = std::move(it->second);
  told.erase(it);
  return value;
}

InputRecord change_record(const std::string& key, std::shared_ptr<const TextSelection> selection,
                          bool had, bool dragging) {
  input::SelectionChange change;
  change.key = key;
  change.previous_present = had ? 1 : 0;
  change.selection = std::move(selection);
  change.drag_selecting = dragging ? 1 : 0;
  return InputRecord{std::move(change), {}};
}

void cover_up(const std::vector<RetainedNode>& nodes, std::vector<uint8_t>& covered,
              std::optional<uint32_t> from) {
  // An index past the tree is a stale one: stopping the program for it
  // would lose what the user typed since the last save.
  if (from && *from >= nodes.size()) return;
  for (std::optional<uint32_t> j = from; j && !covered[*j]; j = nodes[*j].parent) covered[*j] = 1;
}

// An end of the selection inside a virtual list's row reaches the row's
// live node even where no selected text is realised there. A row that is
// not realised has none: the list itself hears of the selection then, or a
// list holding the whole selection in rows it does not show would be told
// it holds none of it.
void cover_row_ends(const WindowRuntimeCore& runtime, std::vector<uint8_t>& covered) {
  const SelectionState& s = runtime.selection.state;
  const SelectionPoint anchor = resolve_selection_anchor(runtime);
  const SelectionPoint focus = resolve_selection_focus(runtime, anchor);
  if (!anchor.valid() || !focus.valid()) return;
  if (anchor == focus && s.anchor_offset == s.focus_offset) return;
  const std::vector<RetainedNode>& nodes = runtime.tree.nodes;
  for (const SelectionPoint end : {anchor, focus}) {
    if (end.is_node() && end.node() >= nodes.size()) continue;
    const std::optional<RowIdentity> row = point_row_identity(runtime, end, 0);
    if (!row) continue;
    if (const auto live = live_node_index_by_key(runtime, row->list_path + "/" + row->row_key)) {
      cover_up(nodes, covered, live);
    } else if (end.kind == SelectionPoint::Kind::row_text) {
      cover_up(nodes, covered, live_node_index_by_key(runtime, row->list_path));
    }
  }
}

}  // namespace

std::vector<InputRecord> collect_selection_changes(WindowRuntimeCore& runtime) {
  SelectionChangeLog& log = runtime.selection.changes;
  SelectionChangeSnapshot now = snapshot_of(runtime.selection.state);
  if (log.snapshot && *log.snapshot == now) return {};
  // A drag that stopped selecting is told again, even with the same texts.
  const bool drag_ended = log.snapshot && log.snapshot->dragging && !now.dragging;
  const bool dragging = now.dragging;
  log.snapshot = std::move(now);

  const std::vector<RetainedNode>& nodes = runtime.tree.nodes;
  std::vector<uint32_t> candidates;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& n = nodes[i];
    if (n.taken || !n.props || !n.props->on_selection_change) continue;
    if (is_in_exiting_subtree(runtime, i)) continue;
    candidates.push_back(i);
  }
  if (log.told.empty() && candidates.empty()) return {};

  // Every selected text and the elements on the way up to it.
  std::vector<uint8_t> covered(nodes.size(), 0);
  for (const SelectedRange& range : selected_ranges(runtime)) {
    if (range.start >= range.end) continue;
    cover_up(nodes, covered, range.node);
  }
  cover_row_ends(runtime, covered);
  const bool any_covered = std::any_of(candidates.begin(), candidates.end(),
                                       [&](uint32_t i) { return covered[i] != 0; });
  if (log.told.empty() && !any_covered) return {};
  const std::shared_ptr<const TextSelection> selection =
      any_covered ? current_selection(runtime) : nullptr;

  std::vector<InputRecord> records;
  Told told;
  for (const uint32_t i : candidates) {
    const std::string& key = nodes[i].path;
    std::shared_ptr<const TextSelection> fresh = covered[i] ? selection : nullptr;
    const auto old = log.told.empty() ? std::nullopt : take_told(log.told, key);
    const bool had = old && *old;
    if (!had && !fresh) continue;
    if (!had || !fresh || drag_ended || !same_selection(*old, fresh)) {
      records.push_back(change_record(key, fresh, had, dragging));
    }
    if (fresh) told.emplace_back(key, std::move(fresh));
  }
  log.told = std::move(told);
  return records;
}

}  // namespace oskel
