/*
 * Keeps a text selection usable while virtual lists realise and drop rows and commits change the
 * tree. The ends are stored as paths, row identities and text copies; resolving turns each into a
 * point, either a live node or a text kept from an unrealised row, or into none when the text no
 * longer agrees. Order keys put both kinds of point in one sequence, which gives direction,
 * spanned rows and the hash of what lies between. After a commit the repair step resolves,
 * searches for lost ends, compares hashes, then refreshes or clears. Points hold indices, so they
 * last only until the tree or kept texts change.
 */
#include "selection/virtual_selection.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "commit/element_path.h"
#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/selected_text.h"
#include "selection/text_selection.h"

namespace oskel {
namespace {

using Kind = SelectionPoint::Kind;

// UTF-8 continuation bytes have the form 10xxxxxx, so any other byte starts a character. Offsets
// at or past the end count as boundaries, which also keeps the index in range.
bool on_char_boundary(std::string_view text, uint64_t at) {
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// Whether `current` still begins with `stored`'s first `length` bytes (the
// whole stored text when `length` is 0).
bool text_agrees(std::string_view stored, std::string_view current, uint64_t length) {
  // Text appended after the stored copy still agrees here. An empty stored text agrees with
  // everything, which only_text_in_scope relies on.
  if (length == 0) return current.starts_with(stored);
  if (length > stored.size() || length > current.size()) return false;
  if (!on_char_boundary(stored, length) || !on_char_boundary(current, length)) return false;
  return stored.substr(0, length) == current.substr(0, length);
}

// The realised rows are the half-open range [first, last): with first 5 and last 20, row 19 is in
// and row 20 is out.
bool in_window(const VirtualListState& state, size_t index) {
  return state.first <= index && index < state.last;
}

// Null when no virtual list is registered under the path. The pointer refers into the map, so it
// is good only while that entry stays.
const VirtualListState* list_state(const WindowRuntimeCore& runtime, const std::string& path) {
  const auto at = runtime.scroll.virtual_lists.find(path);
  return at == runtime.scroll.virtual_lists.end() ? nullptr : &at->second;
}

std::optional<size_t> row_index_of(const VirtualListState& state, const std::string& key) {
  const auto at = state.row_map.find(key);
  if (at == state.row_map.end()) return std::nullopt;
  return at->second.index;
}

// The list a node lies in: the list node and the node's ancestor that is
// the list's direct child (the row node).
struct NodeInList {
  uint32_t list = 0;
  uint32_t row = 0;
};
// Climbs from the node's parent, so a list node is not counted as lying in itself. The innermost
// enclosing list answers, and `child` trails one step behind `up` to end as the row.
std::optional<NodeInList> list_of_node(const WindowRuntimeCore& runtime, uint32_t node) {
  uint32_t child = node;
  for (std::optional<uint32_t> up = runtime.tree.nodes[node].parent; up;
       child = *up, up = runtime.tree.nodes[*up].parent) {
    if (runtime.scroll.virtual_lists.contains(runtime.tree.nodes[*up].path))
      return NodeInList{*up, child};
  }
  return std::nullopt;
}

// A point whose kind or indices no longer fit is a broken precondition, not a recoverable state,
// so the process stops here instead of reading some other row's text.
[[noreturn]] void bad_point() {
  std::fprintf(stderr, "oskel: a selection point outlived the rows it named\n");
  std::abort();
}

bool selectable_text_node(const WindowRuntimeCore& runtime, std::optional<uint32_t> node) {
  return node && node_is_selectable(runtime.tree.nodes[*node]);
}

// A 64-bit FNV-1a over the contributing paths and texts, in order.
struct Fingerprint {
  uint64_t h = 0xcbf29ce484222325ull;
  void add(std::string_view bytes) {
    for (const char c : bytes) {
      h ^= static_cast<unsigned char>(c);
      h *= 0x100000001b3ull;
    }
    // UTF-8 text never contains the byte 0xff, so the separator cannot be mistaken for content.
    h ^= 0xff;  // ends a piece: "ab"+"c" differs from "a"+"bc"
    h *= 0x100000001b3ull;
  }
  void add(std::string_view path, std::string_view text) {
    add(path);
    add(text);
  }
  uint64_t value() const { return std::rotl(h, 26); }
};

// Swaps the two in place so that `a` comes first, and tells whether it did. Points with equal keys
// stay as they were.
bool points_ordered(const WindowRuntimeCore& runtime, SelectionPoint& a, SelectionPoint& b) {
  if (selection_point_order_key(runtime, b) < selection_point_order_key(runtime, a)) {
    std::swap(a, b);
    return true;
  }
  return false;
}

}  // namespace

// A row text point names its list by position in the map's iteration order, so adding or removing
// a list can make an older point name a different one. A position past the end aborts.
std::pair<const std::string*, const VirtualListState*> list_at_position(
    const WindowRuntimeCore& runtime, uint64_t position) {
  uint64_t i = 0;
  for (const auto& [path, state] : runtime.scroll.virtual_lists) {
    if (i++ == position) return {&path, &state};
  }
  bad_point();
}

// The second half of a row text point is an index into kept_row_texts, so erasing kept texts makes
// earlier points stale. The check catches only an index past the end, not one that now names
// another text.
const VirtualRowText& row_text_at(const WindowRuntimeCore& runtime, SelectionPoint point) {
  if (point.kind != Kind::row_text) bad_point();
  const VirtualListState* state = list_at_position(runtime, point.first).second;
  if (point.second >= state->kept_row_texts.size()) bad_point();
  return state->kept_row_texts[point.second];
}

// Three numbers compared left to right: place in the tree, row, place in the row. A node outside
// lists gets twice its index, and everything in a list gets twice the list's index plus one. For a
// list at node 5, the list node itself is {10, 0, 0}, a text at node 8 in its row 3 is {11, 3, 8},
// and a node 20 after the list is {40, 0, 0}. Kept and realised rows of one list therefore sort by
// row index.
PointOrderKey selection_point_order_key(const WindowRuntimeCore& runtime, SelectionPoint point) {
  if (point.kind == Kind::node) {
    const uint32_t node = point.node();
    const auto in_list = list_of_node(runtime, node);
    if (!in_list) return {2ull * node, 0, 0};
    const VirtualListState* state = list_state(runtime, runtime.tree.nodes[in_list->list].path);
    const auto& key = runtime.tree.nodes[in_list->row].key;
    // A row without a key, or with one the list does not know, sorts as row 0.
    const uint64_t row = key ? row_index_of(*state, *key).value_or(0) : 0;
    return {2ull * in_list->list + 1, row, node};
  }
  if (point.kind == Kind::row_text) {
    const VirtualRowText& r = row_text_at(runtime, point);
    const auto list = live_node_index_by_key(runtime, r.list_path);
    const VirtualListState* state = list_at_position(runtime, point.first).second;
    // The row's current index is preferred, since rows may have moved since the text was kept; the
    // recorded index serves only when the key has left the list. A list that is not live gives 1,
    // and compute_selection_signature uses the same fallback.
    return {list ? 2ull * *list + 1 : 1, row_index_of(*state, r.row_key).value_or(r.row_index),
            r.ordinal};
  }
  return {0, 0, 0};
}

// A node without text and an invalid point both give an empty view. Copy the result before
// changing the tree or the kept texts, as store_selection_points does.
std::string_view selection_point_text(const WindowRuntimeCore& runtime, SelectionPoint point) {
  if (point.kind == Kind::node) {
    const RetainedNode& n = runtime.tree.nodes[point.node()];
    return n.text ? std::string_view(n.text->text) : std::string_view();
  }
  if (point.kind == Kind::row_text) return row_text_at(runtime, point).shown();
  return {};
}

// Aborts on an invalid point, so callers check valid() first.
const std::string& selection_point_key(const WindowRuntimeCore& runtime, SelectionPoint point) {
  if (point.kind == Kind::row_text) return row_text_at(runtime, point).path;
  if (point.kind != Kind::node) bad_point();
  return runtime.tree.nodes[point.node()].path;
}

// Answers with the root's path instead of its node index, because a kept row text has no node;
// that lets ends of both kinds be compared.
std::optional<std::string> selection_root_of_point(const WindowRuntimeCore& runtime,
                                                   SelectionPoint point) {
  if (point.kind == Kind::row_text) return row_text_at(runtime, point).root_path;
  if (point.kind != Kind::node) return std::nullopt;
  const auto root = selection_root_of(runtime, point.node());
  if (!root) return std::nullopt;
  return runtime.tree.nodes[*root].path;
}

// Describes a point by list, row key and path within the row, which still names the same text when
// the row moves or is not realised. The offset is only carried along. None when the point is
// outside every list, or when its row has no key or one the list does not know.
std::optional<RowIdentity> point_row_identity(const WindowRuntimeCore& runtime,
                                              SelectionPoint point, uint64_t offset) {
  if (point.kind == Kind::row_text) {
    const VirtualRowText& r = row_text_at(runtime, point);
    return RowIdentity{r.list_path, r.row_key, r.in_row_path,
                       selection_point_order_key(runtime, point)[1], offset};
  }
  if (point.kind != Kind::node) return std::nullopt;
  const auto in_list = list_of_node(runtime, point.node());
  if (!in_list) return std::nullopt;
  const std::string& list_path = runtime.tree.nodes[in_list->list].path;
  const RetainedNode& row = runtime.tree.nodes[in_list->row];
  if (!row.key) return std::nullopt;
  const auto index = row_index_of(*list_state(runtime, list_path), *row.key);
  if (!index) return std::nullopt;
  const std::string& path = runtime.tree.nodes[point.node()].path;
  std::string in_row;
  // The path within the row is what follows the row's path and a slash: "list/a/title" in row
  // "list/a" gives "title". It stays empty when the row node is itself the text. The check keeps
  // the cut from running on a path that does not lie below the row.
  if (point.node() != in_list->row) {
    if (!path_is_below(path, row.path)) return std::nullopt;
    in_row = path.substr(row.path.size() + 1);
  }
  return RowIdentity{list_path, *row.key, std::move(in_row), *index, offset};
}

// Finds where a stored end shows now. The row identity is tried first, as it follows a row through
// scrolling; the plain path comes next, as a live node and then as a kept text. An invalid point
// means the end was found nowhere.
SelectionPoint resolve_stored_end(const WindowRuntimeCore& runtime, const std::string& path,
                                  const std::optional<RowIdentity>& row) {
  if (row) {
    uint64_t position = 0;
    for (const auto& [list_path, state] : runtime.scroll.virtual_lists) {
      // Each list passed is counted, also those skipped, because list_at_position counts the same
      // way.
      const uint64_t here = position++;
      if (list_path != row->list_path) continue;
      if (state.selection_skip || !live_node_index_by_key(runtime, list_path)) break;
      const auto index = row_index_of(state, row->row_key);
      if (!index) break;
      // While a row is in the window only its live node will do: if that is not selectable, the
      // search goes on by path and does not use the row's kept text. Outside the window the kept
      // text stands in for the row.
      if (in_window(state, *index)) {
        std::string realised = list_path + "/" + row->row_key;
        if (!row->in_row_path.empty()) realised += "/" + row->in_row_path;
        const auto node = live_node_index_by_key(runtime, realised);
        if (selectable_text_node(runtime, node)) return SelectionPoint::at_node(*node);
        break;
      }
      for (size_t i = 0; i < state.kept_row_texts.size(); ++i) {
        const VirtualRowText& r = state.kept_row_texts[i];
        if (r.row_key == row->row_key && r.in_row_path == row->in_row_path)
          return SelectionPoint::at_row_text(here, i);
      }
      break;
    }
  }
  if (const auto node = live_node_index_by_key(runtime, path); selectable_text_node(runtime, node))
    return SelectionPoint::at_node(*node);
  uint64_t position = 0;
  for (const auto& [list_path, state] : runtime.scroll.virtual_lists) {
    const uint64_t here = position++;
    if (state.selection_skip || state.kept_row_texts.empty() ||
        !live_node_index_by_key(runtime, list_path))
      continue;
    for (size_t i = 0; i < state.kept_row_texts.size(); ++i) {
      const VirtualRowText& r = state.kept_row_texts[i];
      if (r.path != path) continue;
      const auto index = row_index_of(state, r.row_key);
      // A kept text whose row is realised again, or whose key has left the list, is passed over.
      if (index && !in_window(state, *index)) return SelectionPoint::at_row_text(here, i);
    }
  }
  return {};
}

// Resolves the anchor and demands that the bytes the selection uses in its text are unchanged.
// Bytes past those may differ, so text can grow or change behind the selection without losing it.
SelectionPoint resolve_selection_anchor(const WindowRuntimeCore& runtime) {
  const SelectionState& s = runtime.selection.state;
  if (!s.anchor_path) return {};
  const SelectionPoint anchor = resolve_stored_end(runtime, *s.anchor_path, s.anchor_row);
  if (!anchor.valid()) return {};
  // How many leading bytes must agree depends on direction. Within one text it is the furthest
  // offset in use: with anchor offset 5, unit end 5 and focus offset 3, only the first 5 bytes
  // count. With the focus in a later text the selection runs to the end of the anchor's text, so
  // all of it counts. With the focus earlier, the bytes up to the anchor offset or unit end do. A
  // result of 0 makes text_agrees check the whole stored text.
  uint64_t n = std::max(s.anchor_offset, s.unit_range.second);
  if (!s.focus_path) {
    n = std::max(n, s.focus_offset);
  } else if (const SelectionPoint focus = resolve_stored_end(runtime, *s.focus_path, s.focus_row);
             focus.valid() && selection_point_order_key(runtime, anchor) <
                                  selection_point_order_key(runtime, focus)) {
    n = s.anchor_text.size();
  }
  if (!text_agrees(s.anchor_text, selection_point_text(runtime, anchor), n)) return {};
  return anchor;
}

// Without a focus path both ends lie in one text, and the anchor is handed back as it is, even if
// invalid. Otherwise both ends must resolve and share a selection root.
SelectionPoint resolve_selection_focus(const WindowRuntimeCore& runtime, SelectionPoint anchor) {
  const SelectionState& s = runtime.selection.state;
  if (!s.focus_path) return anchor;
  const SelectionPoint focus = resolve_stored_end(runtime, *s.focus_path, s.focus_row);
  if (!focus.valid() || !anchor.valid()) return {};
  const bool forward =
      selection_point_order_key(runtime, anchor) < selection_point_order_key(runtime, focus);
  // The mirror of the anchor's rule: going forward, the selection takes the focus text up to its
  // offset; going backward, it takes everything from the offset on, so the whole text has to
  // agree.
  const uint64_t n = forward ? s.focus_offset : s.focus_text.size();
  const auto anchor_root = selection_root_of_point(runtime, anchor);
  if (!anchor_root || anchor_root != selection_root_of_point(runtime, focus)) return {};
  if (!text_agrees(s.focus_text, selection_point_text(runtime, focus), n)) return {};
  return focus;
}

// Offsets decide within one text and order keys decide between texts. A selection that does not
// resolve counts as forward.
bool virtual_selection_is_backward(const WindowRuntimeCore& runtime) {
  const SelectionPoint anchor = resolve_selection_anchor(runtime);
  const SelectionPoint focus = resolve_selection_focus(runtime, anchor);
  if (!anchor.valid() || !focus.valid()) return false;
  const SelectionState& s = runtime.selection.state;
  if (anchor == focus) return s.focus_offset < s.anchor_offset;
  return selection_point_order_key(runtime, focus) < selection_point_order_key(runtime, anchor);
}

// True when the selection reaches rows that are not realised, so that live nodes alone cannot
// supply its text. An end resting on a kept text settles it at once.
bool selection_in_virtual_rows(const WindowRuntimeCore& runtime) {
  const SelectionPoint anchor = resolve_selection_anchor(runtime);
  const SelectionPoint focus = resolve_selection_focus(runtime, anchor);
  if (!anchor.valid() || !focus.valid()) return false;
  if (anchor.kind == Kind::row_text || focus.kind == Kind::row_text) return true;
  if (anchor == focus) return false;
  const auto lo = selection_point_order_key(
      runtime, SelectionPoint::at_node(std::min(anchor.node(), focus.node())));
  const auto hi = selection_point_order_key(
      runtime, SelectionPoint::at_node(std::max(anchor.node(), focus.node())));
  for (const auto& [path, state] : runtime.scroll.virtual_lists) {
    const uint64_t n = state.keys.size();
    // A list that is empty, skipped by selection or realised in full hides no rows.
    if (n == 0 || state.selection_skip || (state.first == 0 && state.last >= n)) continue;
    const auto list = live_node_index_by_key(runtime, path);
    if (!list) continue;
    const uint64_t m = 2ull * *list + 1;
    // Rows hidden before the window are covered when the selection starts before the list or in
    // row 0 and ends in or after the list.
    if (state.first > 0 && (lo[0] < m || (lo[0] == m && lo[1] == 0)) && hi[0] > 2ull * *list)
      return true;
    // Rows hidden after the window are covered when the selection reaches the last row or goes
    // past the list. With 100 rows, window [0, 20), a start in row 3 and an end after the list,
    // rows 20 to 99 are selected but not realised.
    if (state.last < n && (lo[0] < m || (lo[0] == m && lo[1] <= n - 1)) &&
        (hi[0] > m || (hi[0] == m && hi[1] >= n - 1)))
      return true;
  }
  return false;
}

// The rows of one list that the selection runs through, as inclusive indices that count the end
// rows themselves. The points may come in either order. None when no list is crossed, when the
// ends lie in different lists, or when both lie in the same row.
std::optional<RowSpan> virtual_rows_between_points(const WindowRuntimeCore& runtime,
                                                   SelectionPoint a, SelectionPoint b) {
  points_ordered(runtime, a, b);
  const auto ka = selection_point_order_key(runtime, a);
  const auto kb = selection_point_order_key(runtime, b);
  const auto ra = point_row_identity(runtime, a, 0);
  const auto rb = point_row_identity(runtime, b, 0);
  auto rows_of = [&](const std::string& path) -> uint64_t {
    const VirtualListState* state = list_state(runtime, path);
    return state ? state->keys.size() : 0;
  };
  // With neither end in a known row, a list counts when it lies wholly between them, and its full
  // range is given. The first match in the map's order answers.
  if (!ra && !rb) {
    for (const auto& [path, state] : runtime.scroll.virtual_lists) {
      if (state.keys.empty() || state.selection_skip) continue;
      const auto list = live_node_index_by_key(runtime, path);
      if (!list) continue;
      const uint64_t l2 = 2ull * *list;
      const bool between =
          kb[1] == 0 && kb[2] == 0 ? ka[0] <= l2 && l2 + 1 < kb[0] : ka[0] <= l2 && l2 < kb[0];
      if (between) return RowSpan{path, 0, state.keys.size() - 1};
    }
    return std::nullopt;
  }
  if (ra && rb) {
    if (ra->list_path != rb->list_path || ra->row_key == rb->row_key) return std::nullopt;
    return RowSpan{ra->list_path, std::min(ra->row_index, rb->row_index),
                   std::max(ra->row_index, rb->row_index)};
  }
  // Only the earlier end is in a list, so the selection leaves through the last row: starting in
  // row 3 of 10 gives 3 to 9. The case below is the reverse and enters at row 0.
  if (ra) {
    const uint64_t n = rows_of(ra->list_path);
    if (n == 0) return std::nullopt;
    return RowSpan{ra->list_path, ra->row_index, n - 1};
  }
  if (rows_of(rb->list_path) == 0) return std::nullopt;
  return RowSpan{rb->list_path, 0, rb->row_index};
}

std::optional<RowIdentity> row_identity_in_list(const std::optional<RowIdentity>& row,
                                                std::string_view list_path) {
  if (!row || row->list_path != list_path) return std::nullopt;
  return row;
}

uint64_t row_identity_index(const std::optional<RowIdentity>& row) {
  return row ? row->row_index : 0;
}

// For the far end of a range, no row means the last row, whereas row_identity_index answers 0 for
// the near end. A recorded index beyond the list is capped: 12 with last 9 gives 9.
uint64_t row_identity_index_or_last(const std::optional<RowIdentity>& row, uint64_t last) {
  return row ? std::min(row->row_index, last) : last;
}

// Refreshes the row identities of both ends, then trims what each list keeps to the rows holding
// those ends. Kept texts are erased here, so row text points taken earlier must be resolved again
// afterwards.
void update_virtual_selection(WindowRuntimeCore& runtime) {
  SelectionState& s = runtime.selection.state;
  if (!s.anchor_path) {
    for (auto& [path, state] : runtime.scroll.virtual_lists) {
      state.kept_row_keys.clear();
      state.kept_row_texts.clear();
      state.kept_row_handlers.clear();
    }
    return;
  }
  const SelectionPoint anchor = resolve_selection_anchor(runtime);
  // If the anchor does not resolve, both stored row identities stay, and so their rows stay kept
  // and can still be found later.
  if (anchor.valid()) {
    s.anchor_row = point_row_identity(runtime, anchor, s.anchor_offset);
    const SelectionPoint focus =
        s.focus_path ? resolve_selection_focus(runtime, anchor) : SelectionPoint{};
    if (focus.valid())
      s.focus_row = point_row_identity(runtime, focus, s.focus_offset);
    else
      s.focus_row.reset();
  }
  // The points above are spent: the kept texts change now.
  for (auto& [path, state] : runtime.scroll.virtual_lists) {
    state.kept_row_keys.clear();
    if (s.anchor_row && s.anchor_row->list_path == path)
      state.kept_row_keys.push_back(s.anchor_row->row_key);
    // Both ends may lie in one row, whose key is then listed once. A list thus keeps two rows at
    // most.
    if (s.focus_row && s.focus_row->list_path == path &&
        std::find(state.kept_row_keys.begin(), state.kept_row_keys.end(), s.focus_row->row_key) ==
            state.kept_row_keys.end())
      state.kept_row_keys.push_back(s.focus_row->row_key);
    std::erase_if(state.kept_row_texts, [&](const VirtualRowText& r) {
      return std::find(state.kept_row_keys.begin(), state.kept_row_keys.end(), r.row_key) ==
             state.kept_row_keys.end();
    });
    std::erase_if(state.kept_row_handlers, [&](const VirtualRowHandler& h) {
      // Handlers carry a path and no row key, so each is matched against the path of every kept
      // row.
      return std::none_of(
          state.kept_row_keys.begin(), state.kept_row_keys.end(),
          [&](const std::string& key) { return path_is_inside(h.path, child_path(path, key, 0)); });
    });
  }
}

// Stores a selection from the start of the anchor's text to the end of the focus's text. Both
// points must be valid. Texts and paths are copied out first, because the rebuild at the end may
// erase the kept texts the points refer to.
void store_selection_points(WindowRuntimeCore& runtime, SelectionPoint anchor,
                            SelectionPoint focus) {
  SelectionState& s = runtime.selection.state;
  s.anchor_path = selection_point_key(runtime, anchor);
  s.anchor_text = std::string(selection_point_text(runtime, anchor));
  // For one text of 5 bytes the focus offset becomes 5 and the unit range {0, 5}. For two texts,
  // with a focus text of 4 bytes, the focus offset is 4 and the unit range is {0, 0}.
  uint64_t n = s.anchor_text.size(), m = n;
  if (focus == anchor) {
    s.focus_path.reset();
    s.focus_text.clear();
  } else {
    s.focus_path = selection_point_key(runtime, focus);
    s.focus_text = std::string(selection_point_text(runtime, focus));
    n = s.focus_text.size();
    m = 0;
  }
  // Both row identities must be replaced before the rebuild: resolve_stored_end tries them ahead
  // of the path, so an old one would lead back to the previous row.
  s.anchor_row = point_row_identity(runtime, anchor, 0);
  if (focus == anchor)
    s.focus_row.reset();
  else
    s.focus_row = point_row_identity(runtime, focus, n);
  s.anchor_offset = 0;
  s.focus_offset = n;
  s.unit_range = {0, m};
  s.unit = SelectionUnit::character;
  s.dragging = false;
  rebuild_selected_keys(runtime);
}

// Hashes the texts strictly between the ends, so a later commit can tell whether they changed. The
// end texts are left out, as resolving already compares them with their stored copies. Gives 0 for
// a single text or a point without a root.
uint64_t compute_selection_signature(const WindowRuntimeCore& runtime, SelectionPoint a,
                                     SelectionPoint b) {
  const auto root = selection_root_of_point(runtime, a);
  if (!root || a == b) return 0;
  points_ordered(runtime, a, b);
  Fingerprint f;
  const auto span = virtual_rows_between_points(runtime, a, b);
  const auto root_node = live_node_index_by_key(runtime, *root);
  if (!span) {
    if (a.kind == Kind::node && b.kind == Kind::node) {
      for (uint32_t i = a.node() + 1; i < b.node(); ++i)
        if (root_node && selectable_in_root(runtime, i, root_node))
          f.add(runtime.tree.nodes[i].path, runtime.tree.nodes[i].text->text);
    } else if (a.kind == Kind::row_text && b.kind == Kind::row_text && a.first == b.first) {
      const VirtualRowText& ra = row_text_at(runtime, a);
      const VirtualRowText& rb = row_text_at(runtime, b);
      if (ra.row_key == rb.row_key) {
        for (const VirtualRowText& r : list_at_position(runtime, a.first).second->kept_row_texts)
          if (r.row_key == ra.row_key && r.ordinal > ra.ordinal && r.ordinal < rb.ordinal &&
              r.root_path == root)
            f.add(r.path, r.shown());
      }
    }
    return f.value();
  }
  // Through a list only the texts outside it count: which rows are realised
  // or kept changes with scrolling, and the realised rows between the ends
  // are watched by their own hashes.
  const auto ka = selection_point_order_key(runtime, a);
  const auto kb = selection_point_order_key(runtime, b);
  const auto list = live_node_index_by_key(runtime, span->list_path);
  const uint64_t in_list = list ? 2ull * *list + 1 : 1;
  if (root_node) {
    for (uint32_t i : selectable_nodes_in_root(runtime, *root_node)) {
      const auto k = selection_point_order_key(runtime, SelectionPoint::at_node(i));
      if (k[0] != in_list && ka < k && k < kb)
        f.add(runtime.tree.nodes[i].path, runtime.tree.nodes[i].text->text);
    }
  }
  return f.value();
}

// None means the row is not realised, while a realised row without selectable text in this root
// still gives a hash. Callers thus can tell an absent row from an empty one.
std::optional<uint64_t> realised_row_hash(const WindowRuntimeCore& runtime,
                                          const std::string& list_path, const std::string& row_key,
                                          const std::string& root_path) {
  const auto list = live_node_index_by_key(runtime, list_path);
  if (!list) return std::nullopt;
  const std::string row_path = list_path + "/" + row_key;
  // The node array can be longer than the live tree, so the smaller count bounds the walk.
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(runtime.tree.nodes.size()),
                                            runtime.tree.live_node_count);
  std::optional<uint32_t> row;
  for (uint32_t i = *list + 1; i < count; ++i) {
    if (runtime.tree.nodes[i].parent == list && runtime.tree.nodes[i].path == row_path) {
      row = i;
      break;
    }
  }
  if (!row) return std::nullopt;
  Fingerprint f;
  for (uint32_t i = *row; i < count; ++i) {
    // A row's nodes stand together after it in the array, so the first path not below the row ends
    // it.
    if (i != *row && !path_is_below(runtime.tree.nodes[i].path, row_path)) break;
    if (!node_is_selectable(runtime.tree.nodes[i]) || node_excluded(runtime, i)) continue;
    const auto root = selection_root_of(runtime, i);
    if (!root || runtime.tree.nodes[*root].path != root_path) continue;
    f.add(runtime.tree.nodes[i].path, runtime.tree.nodes[i].text->text);
  }
  return f.value();
}

namespace {

// The realised rows strictly between the rows of the two ends, as (key,
// hash) in the given root.
template <class F>
void for_realised_rows_between(const WindowRuntimeCore& runtime, SelectionPoint anchor,
                               SelectionPoint focus, const std::string& root, F use) {
  const auto span = virtual_rows_between_points(runtime, anchor, focus);
  if (!span) return;
  const VirtualListState* state = list_state(runtime, span->list_path);
  if (!state) return;
  const uint64_t n = state->keys.size();
  // Takes the part of the span's interior that is realised: a span of 3 to 9 with window [5, 20)
  // visits rows 5 to 8. The check against the key count keeps the lookup in range if the window
  // reaches past the keys.
  for (uint64_t i = std::max<uint64_t>(span->first + 1, state->first);
       i < span->last && i < state->last && i < n; ++i) {
    if (const auto h = realised_row_hash(runtime, span->list_path, state->keys[i], root))
      use(state->keys[i], *h);
  }
}

}  // namespace

// Records the baseline that later commits are compared with: the hash of the texts between the
// ends and one hash for each realised row between them. The update must come first, as it can
// shift the indices in points; the ends are resolved only after it.
void rebuild_selected_keys(WindowRuntimeCore& runtime) {
  update_virtual_selection(runtime);
  SelectionState& s = runtime.selection.state;
  s.selected_row_keys.clear();
  const SelectionPoint anchor = resolve_selection_anchor(runtime);
  const SelectionPoint focus = resolve_selection_focus(runtime, anchor);
  if (!anchor.valid() || !focus.valid()) {
    s.selection_signature = 0;
  } else {
    s.selection_signature = compute_selection_signature(runtime, anchor, focus);
    if (const auto root = selection_root_of_point(runtime, anchor))
      for_realised_rows_between(
          runtime, anchor, focus, *root,
          [&](const std::string& key, uint64_t h) { s.selected_row_keys.emplace(key, h); });
  }
  // An anchor that does not resolve leaves the earlier scope in place. Without a selection root
  // the scope is the anchor's own path.
  if (anchor.valid()) {
    s.scope_path =
        selection_root_of_point(runtime, anchor).value_or(selection_point_key(runtime, anchor));
  }
}

namespace {

// The selectable texts of the live tree that `inside` admits and whose text
// still agrees with `stored`: none, the one, or several (none is answered).
struct Refound {
  uint32_t count = 0;
  std::optional<uint32_t> node;
};
template <class Inside>
Refound refind_in(const WindowRuntimeCore& runtime, const std::string& stored, uint64_t n,
                  Inside inside) {
  Refound found;
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(runtime.tree.nodes.size()),
                                            runtime.tree.live_node_count);
  // Stops at the second match, since two already make the answer ambiguous; the node is then
  // cleared, so callers can use it without looking at the count.
  for (uint32_t i = 0; i < count && found.count < 2; ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (!node_is_selectable(node) || node_excluded(runtime, i)) continue;
    if (!inside(node.path) || !text_agrees(stored, node.text->text, n)) continue;
    found.node = found.count == 0 ? std::optional<uint32_t>(i) : std::nullopt;
    ++found.count;
  }
  return found;
}

// Where a stored end whose node went shows now: the one selectable text
// whose text still agrees, looked for in the key scope of `path` and then
// below each of its "/"-bounded prefixes, longest first, so that a text
// whose keyed ancestor was given another key is found under the nearest
// ancestor both paths share. The nearest level that holds any decides;
// several there leave the end unfound, as nothing tells them apart.
std::optional<uint32_t> refind_end(const WindowRuntimeCore& runtime, const std::string& path,
                                   const std::string& stored, uint64_t n) {
  Refound found =
      refind_in(runtime, stored, n, [&](std::string_view at) { return same_key_scope(at, path); });
  std::string_view prefix = path;
  // For "a/b/c" the search goes below "a/b", then below "a", and then gives up. A leading slash
  // ends it too, so the search is never widened to the whole tree.
  while (found.count == 0) {
    const size_t cut = prefix.rfind('/');
    if (cut == std::string_view::npos || cut == 0) return std::nullopt;
    prefix = prefix.substr(0, cut);
    found = refind_in(runtime, stored, n,
                      [prefix](std::string_view at) { return path_is_inside(at, prefix); });
  }
  return found.node;
}

// The selectable text the selection's scope holds when it holds exactly one.
std::optional<uint32_t> only_text_in_scope(const WindowRuntimeCore& runtime) {
  const std::optional<std::string>& scope = runtime.selection.state.scope_path;
  if (!scope) return std::nullopt;
  // An empty stored text with length 0 agrees with any text, so this counts selectable texts by
  // place alone.
  return refind_in(runtime, {}, 0, [&](std::string_view at) { return path_is_inside(at, *scope); })
      .node;
}

}  // namespace

// Run after a commit to decide whether the selection survives. Lost ends are searched for first,
// and the selection is cleared if either stays unresolved or if the text between them changed.
// Otherwise the kept rows are refreshed.
void repair_selection_after_commit(WindowRuntimeCore& runtime) {
  SelectionState& s = runtime.selection.state;
  if (!s.anchor_path) {
    update_virtual_selection(runtime);
    return;
  }
  bool moved = false;
  SelectionPoint anchor = resolve_selection_anchor(runtime);
  // Only an end without a row identity is searched for by text. One in a list row is left to
  // resolve_stored_end, since similar rows could hold the same text.
  if (!anchor.valid() && !s.anchor_row) {
    const uint64_t n = std::max({s.anchor_offset, s.focus_offset, s.unit_range.second});
    if (const auto node = refind_end(runtime, *s.anchor_path, s.anchor_text, n)) {
      s.anchor_path = runtime.tree.nodes[*node].path;
      // Resolving again checks the new path against the stored text, so a found path alone is not
      // enough. The focus is resolved after this because its check depends on a valid anchor.
      anchor = resolve_selection_anchor(runtime);
      moved = true;
    }
  }
  SelectionPoint focus = resolve_selection_focus(runtime, anchor);
  if (anchor.valid() && !focus.valid() && s.focus_path && !s.focus_row) {
    if (const auto node = refind_end(runtime, *s.focus_path, s.focus_text, s.focus_offset)) {
      *s.focus_path = runtime.tree.nodes[*node].path;
      focus = resolve_selection_focus(runtime, anchor);
      moved = true;
    }
  }
  // The ends still cannot be ordered: a focus kept by path alone goes to
  // the one text its scope still holds.
  if (anchor.valid() && !focus.valid() && s.focus_path && !s.focus_row) {
    if (const auto node = only_text_in_scope(runtime);
        node && runtime.tree.nodes[*node].path != *s.focus_path) {
      *s.focus_path = runtime.tree.nodes[*node].path;
      focus = resolve_selection_focus(runtime, anchor);
      moved = true;
    }
  }
  if (!anchor.valid() || !focus.valid()) {
    clear_window_selection(runtime);
    return;
  }
  // Ends that moved name other paths: what lies between them is taken anew
  // from where they are now, not compared with where they were.
  if (moved) rebuild_selected_keys(runtime);
  const auto root = selection_root_of_point(runtime, anchor);
  // A selection within one text has nothing between its ends, and its own text was compared while
  // resolving.
  if (s.focus_path && root) {
    bool changed = compute_selection_signature(runtime, anchor, focus) != s.selection_signature;
    for_realised_rows_between(runtime, anchor, focus, *root,
                              [&](const std::string& key, uint64_t h) {
                                // A row seen for the first time, such as one just scrolled into
                                // view, adds its hash as the baseline and is no change. Only a row
                                // already recorded with a different hash is. Rows that scroll out
                                // keep their entry and are compared again on return.
                                const auto [at, added] = s.selected_row_keys.emplace(key, h);
                                if (!added && at->second != h) changed = true;
                              });
    if (changed) {
      clear_window_selection(runtime);
      return;
    }
  }
  update_virtual_selection(runtime);
}

}  // namespace oskel
