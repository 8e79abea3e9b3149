/*
 * Turns a request to select a byte range, select everything under an element, or clear, into a new
 * selection state. A request taken from a record waits in a pending slot until it is applied.
 * Applying looks for the key among live nodes first and, failing that, searches list rows that are
 * not realised and keeps the row holding the match. A range is written into
 * runtime.selection.state directly, while a pair of ends goes through store_selection_points. When
 * nothing matches, the earlier selection stands.
 */
#include "selection/selection_requests.h"

#include <algorithm>
#include <utility>

#include "commit/element_path.h"
#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/selected_text.h"
#include "selection/select_through_rows.h"
#include "selection/selection_changes.h"
#include "selection/text_selection.h"
#include "selection/virtual_selection.h"
#include "virtual/kept_rows.h"
#include "virtual/virtual_fragments.h"

namespace oskel {
namespace {

bool names(std::string_view key, const std::string& path, const std::optional<std::string>& own) {
  return path == key || key_path_matches(key, path, own);
}

std::optional<uint32_t> node_matching_key(const WindowRuntimeCore& runtime, std::string_view key) {
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(runtime.tree.nodes.size()),
                                            runtime.tree.live_node_count);
  for (uint32_t i = 0; i < count; ++i) {
    const RetainedNode& n = runtime.tree.nodes[i];
    if (!node_excluded(runtime, i) && names(key, n.path, n.key)) return i;
  }
  return std::nullopt;
}

// Clamps an offset to the text and moves it back to the start of the UTF-8 character it falls in.
// Three steps suffice because a character has at most four bytes; in a text of the bytes C3 A9,
// offset 1 becomes 0.
uint64_t back_to_boundary(std::string_view text, uint64_t at) {
  at = std::min<uint64_t>(at, text.size());
  for (int i = 0;
       i < 3 && at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
       ++i)
    --at;
  return at;
}

void select_range_at(WindowRuntimeCore& runtime, SelectionPoint point, const std::string& path,
                     const SelectRangeRequest& r) {
  SelectionState& s = runtime.selection.state;
  const std::string_view text = selection_point_text(runtime, point);
  const uint64_t anchor = back_to_boundary(text, r.start);
  // An end before the start collapses to the start: 8 to 3 in a long enough text gives an empty
  // range at 8.
  const uint64_t focus = back_to_boundary(text, std::max(r.start, r.end));
  s.anchor_row = point_row_identity(runtime, point, anchor);
  s.anchor_path = path;
  s.anchor_text = std::string(text);
  s.anchor_offset = anchor;
  s.focus_offset = focus;
  s.unit_range = {anchor, focus};
  s.unit = SelectionUnit::character;
  // Both ends lie in the anchor's text here, so the focus's own path, text and row are emptied;
  // leftovers would describe an earlier selection.
  s.focus_path.reset();
  s.focus_text.clear();
  s.focus_row.reset();
  s.dragging = false;
  rebuild_selected_keys(runtime);
}

// Rows outside the window whose key the request's key names.
std::vector<size_t> rows_named_by_key(const VirtualListState& state, std::string_view key) {
  std::vector<size_t> out;
  for (size_t i = 0; i < state.keys.size(); ++i) {
    if (state.first <= i && i < state.last) continue;
    const std::string& k = state.keys[i];
    // A row key that contains slashes itself can match here as the leading part of the request's
    // key. The loop below then compares single segments: row key "row7" is named by
    // "list/row7/title" at its second segment.
    bool named = k == key || (key.starts_with(k) && key.size() > k.size() && key[k.size()] == '/');
    for (size_t at = 0; !named && at <= key.size();) {
      const size_t slash = std::min(key.find('/', at), key.size());
      named = key.substr(at, slash - at) == k;
      at = slash + 1;
    }
    if (named) out.push_back(i);
  }
  return out;
}

// A request whose key names no live text: look in the rows not realised.
void apply_in_rows(WindowRuntimeCore& runtime, const SelectionRequest& request) {
  const std::string& key = std::holds_alternative<SelectRangeRequest>(request)
                               ? std::get<SelectRangeRequest>(request).key
                               : std::get<SelectAllRequest>(request).key;
  // The paths are copied out so that no map iterator is held across the calls below that take the
  // runtime mutable.
  std::vector<std::string> lists;
  for (const auto& [path, state] : runtime.scroll.virtual_lists)
    if (!state.selection_skip && live_node_index_by_key(runtime, path)) lists.push_back(path);
  std::sort(lists.begin(), lists.end());  // a fixed search order
  for (const std::string& list_path : lists) {
    const VirtualListState& state = runtime.scroll.virtual_lists.at(list_path);
    std::vector<size_t> rows = rows_named_by_key(state, key);
    // When the key names no row, it may still name a text inside one, so rows outside the window
    // are tried from the list's start, up to kSelectionRowCap of them.
    if (rows.empty()) {
      for (size_t i = 0; i < state.keys.size() && rows.size() < kSelectionRowCap; ++i)
        if (i < state.first || i >= state.last) rows.push_back(i);
    }
    for (const size_t row : rows) {
      std::vector<VirtualRowText> texts;
      live_list_row(runtime, list_path, row, texts);
      if (texts.empty()) continue;
      const std::string row_path =
          list_path + "/" + runtime.scroll.virtual_lists.at(list_path).keys[row];
      if (const auto* all = std::get_if<SelectAllRequest>(&request)) {
        const VirtualRowText* first = nullptr;
        const VirtualRowText* last = nullptr;
        const bool whole_row = names(all->key, row_path, std::nullopt);
        for (const VirtualRowText& r : texts) {
          if (!whole_row && !names(all->key, r.path, r.element_key)) continue;
          if (!first) first = &r;
          last = &r;
        }
        if (!first) continue;
        // The row is kept before the stored paths are resolved to points. If an end still does not
        // resolve, the search stops there and the selection stays as it was.
        virtual_list_keep_row(runtime, list_path, row);
        const SelectionPoint a = resolve_stored_end(runtime, first->path, std::nullopt);
        const SelectionPoint b = resolve_stored_end(runtime, last->path, std::nullopt);
        if (!a.valid() || !b.valid()) return;
        store_selection_points(runtime, a, b);
        return;
      }
      const auto& range = std::get<SelectRangeRequest>(request);
      const auto hit = std::find_if(texts.begin(), texts.end(), [&](const VirtualRowText& r) {
        return names(range.key, r.path, r.element_key);
      });
      if (hit == texts.end()) continue;
      virtual_list_keep_row(runtime, list_path, row);
      const SelectionPoint p = resolve_stored_end(runtime, hit->path, std::nullopt);
      if (!p.valid()) return;
      select_range_at(runtime, p, hit->path, range);
      return;
    }
  }
}

void apply_to_state(WindowRuntimeCore& runtime, const SelectionRequest& request) {
  if (std::holds_alternative<ClearSelectionRequest>(request)) {
    clear_window_selection(runtime);
    return;
  }
  if (const auto* range = std::get_if<SelectRangeRequest>(&request)) {
    const auto node = node_matching_key(runtime, range->key);
    if (node && node_is_selectable(runtime.tree.nodes[*node])) {
      select_range_at(runtime, SelectionPoint::at_node(*node), runtime.tree.nodes[*node].path,
                      *range);
      return;
    }
    apply_in_rows(runtime, request);
    return;
  }
  const auto& all = std::get<SelectAllRequest>(request);
  const auto node = node_matching_key(runtime, all.key);
  if (!node) {
    apply_in_rows(runtime, request);
    return;
  }
  // The ends from virtual_selection_collect take precedence. Without them a selection root uses
  // the first and last of its own texts; other elements, and roots with no such text, fall to the
  // subtree scan below.
  if (const auto ends = virtual_selection_collect(runtime, *node)) {
    store_selection_points(runtime, ends->first, ends->second);
    return;
  }
  const RetainedNode& n = runtime.tree.nodes[*node];
  if (n.props && n.props->selection_root) {
    const std::vector<uint32_t> texts = selectable_nodes_in_root(runtime, *node);
    if (!texts.empty()) {
      store_selection_points(runtime, SelectionPoint::at_node(texts.front()),
                             SelectionPoint::at_node(texts.back()));
      return;
    }
  }
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(runtime.tree.nodes.size()),
                                            runtime.tree.live_node_count);
  // Relies on parents having lower indices than their children. With target 4, node 9 whose
  // parents are 7 and then 4 is inside; a node whose parent is 2 is not, and the scan ends there
  // because a subtree is contiguous.
  auto inside = [&](uint32_t i) {
    std::optional<uint32_t> up = i;
    while (up && *up > *node) up = runtime.tree.nodes[*up].parent;
    return up == node;
  };
  std::optional<uint32_t> first, last;
  std::optional<uint32_t> root;
  for (uint32_t i = *node; i < count && inside(i); ++i) {
    if (!node_is_selectable(runtime.tree.nodes[i]) || node_excluded(runtime, i)) continue;
    // The first text fixes the selection root, and later texts extend the span only if they share
    // it. A first text outside any root is selected alone.
    if (!first) {
      first = i;
      root = selection_root_of(runtime, i);
      last = i;
    } else if (root && selection_root_of(runtime, i) == root) {
      last = i;
    }
  }
  if (!first) return;
  store_selection_points(runtime, SelectionPoint::at_node(*first), SelectionPoint::at_node(*last));
}

}  // namespace

void apply_selection_request(WindowRuntimeCore& runtime, const SelectionRequest& request,
                             bool repaint) {
  apply_to_state(runtime, request);
  if (!repaint) return;
  // Asked for by a selection listener: the highlight follows now, and the
  // listeners are not told of their own change again.
  publish_selected_ranges(runtime);
  (void)collect_selection_changes(runtime);
}

void take_selection_request(WindowSelection& selection, WindowRequests& requests) {
  if (!requests.virtual_selection) return;
  selection.pending_request = std::exchange(requests.virtual_selection, std::nullopt);
  selection.pending_repaint = std::exchange(requests.virtual_selection_flag, false);
}

void apply_pending_selection_request(WindowRuntimeCore& runtime) {
  // The slot is emptied before the request runs, so a request stored during the run waits for the
  // next call instead of being wiped.
  auto request = std::exchange(runtime.selection.pending_request, std::nullopt);
  const bool repaint = std::exchange(runtime.selection.pending_repaint, false);
  if (request) apply_selection_request(runtime, *request, repaint);
}

}  // namespace oskel
