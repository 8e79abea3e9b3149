#include "virtual/virtual_fragments.h"

#include <algorithm>

#include "commit/element_path.h"
#include "oskel-runtime/selected_text.h"
#include "selection/text_selection.h"
#include "selection/virtual_selection.h"
#include "virtual/kept_rows.h"

namespace oskel {
namespace {

using Kind = SelectionPoint::Kind;

bool on_char_boundary(std::string_view text, size_t at) {
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

std::string relative_path(const std::string& path, const std::string* scope) {
  if (!scope) return path;
  if (path == *scope) return {};
  if (path_is_below(path, *scope)) return path.substr(scope->size() + 1);
  return path;
}

SelectionFragment row_text_fragment(const VirtualRowText& r, uint64_t start, uint64_t end,
                                    const std::string* scope) {
  SelectionFragment f;
  f.path = relative_path(r.path, scope);
  f.text = node_text_between(*r.text, start, end).value_or(std::string{});
  f.key = r.element_key;
  f.start = start;
  f.end = end;
  f.length = r.shown().size();
  f.whole = covers_whole_text(&*r.text, f.length, start, end);
  return f;
}

bool within(const WindowRuntimeCore& runtime, uint32_t node, uint32_t ancestor) {
  std::optional<uint32_t> up = node;
  while (up && *up > ancestor) up = runtime.tree.nodes[*up].parent;
  return up == ancestor;
}

// One call's walk: the ends, the root and what was emitted so far.
struct Emit {
  const WindowRuntimeCore& runtime;
  std::optional<uint32_t> relative_to;
  SelectionPoint start, end;
  PointOrderKey start_key, end_key;
  uint64_t start_offset = 0, end_offset = 0;
  uint32_t root = 0;
  const std::string& root_path;
  VirtualFragments out;
  std::optional<uint32_t> last_node;  // the last piece, when it was a node
  bool row_started = false;
  size_t built_rows = 0;
  bool stop = false;

  const std::string* scope() const {
    return relative_to ? &runtime.tree.nodes[*relative_to].path : nullptr;
  }

  void push(SelectionFragment fragment, std::optional<char> separator) {
    if (out.fragments.empty()) separator.reset();
    if (separator == '\n' && out.text.ends_with('\n')) separator.reset();
    if (append_capped(out.text, separator, fragment.text, kSelectionTextCap)) {
      out.truncated = true;
      stop = true;
    }
    out.fragments.push_back(std::move(fragment));
  }

  void node(uint32_t i) {
    if (stop || !selectable_in_root(runtime, i, root)) return;
    const auto k = selection_point_order_key(runtime, SelectionPoint::at_node(i));
    if (k < start_key || end_key < k) return;
    const uint64_t length = node_text_len(runtime, i);
    const uint64_t lo = start == SelectionPoint::at_node(i) ? std::min(start_offset, length) : 0;
    const uint64_t hi = end == SelectionPoint::at_node(i) ? std::min(end_offset, length) : length;
    if (lo >= hi) return;
    std::optional<char> separator = '\n';
    if (last_node) {
      const auto p = node_shown_rect(runtime, *last_node);
      const auto c = node_shown_rect(runtime, i);
      if (c[1] < p[3] - 0.5f && c[0] >= p[2] - 0.5f) separator = '\t';
    }
    push(
        collect_selected_text(runtime, i, lo, hi, relative_to.has_value(), relative_to.value_or(0)),
        separator);
    last_node = i;
  }

  // A record of an unrealised row, its range already chosen.
  void record(const VirtualRowText& r, uint64_t lo, uint64_t hi) {
    if (stop || lo >= hi) return;
    std::optional<char> separator = '\n';
    if (row_started && r.same_line) separator = '\t';
    row_started = true;
    push(row_text_fragment(r, lo, hi, scope()), separator);
    last_node.reset();
  }
};

struct EndInRow {
  const std::string* row_key = nullptr;
  uint64_t ordinal = 0;
  uint64_t offset = 0;
};

std::optional<EndInRow> end_in_row(const WindowRuntimeCore& runtime, SelectionPoint p,
                                   uint64_t offset) {
  if (p.kind != Kind::row_text) return std::nullopt;
  const VirtualRowText& r = row_text_at(runtime, p);
  return EndInRow{&r.row_key, r.ordinal, offset};
}

// The records of one unrealised row, clipped to the ends that lie in it.
void emit_row(Emit& e, const std::vector<VirtualRowText>& records, const std::string& row_key,
              const std::optional<EndInRow>& first, const std::optional<EndInRow>& last) {
  e.row_started = false;
  e.last_node.reset();
  const bool first_here = first && *first->row_key == row_key;
  const bool last_here = last && *last->row_key == row_key;
  for (const VirtualRowText& r : records) {
    if (e.stop) return;
    if (r.row_key != row_key || r.root_path != e.root_path) continue;
    if (first_here && r.ordinal < first->ordinal) continue;
    if (last_here && r.ordinal > last->ordinal) continue;
    const uint64_t length = r.shown().size();
    const uint64_t lo =
        first_here && r.ordinal == first->ordinal ? std::min(first->offset, length) : 0;
    const uint64_t hi =
        last_here && r.ordinal == last->ordinal ? std::min(last->offset, length) : length;
    e.record(r, lo, hi);
  }
}

}  // namespace

bool append_capped(std::string& text, std::optional<char> separator, std::string_view piece,
                   size_t cap) {
  if (separator) {
    if (text.size() + 1 > cap) return true;
    text.push_back(*separator);
  }
  const size_t room = cap > text.size() ? cap - text.size() : 0;
  if (piece.size() <= room) {
    text.append(piece);
    return false;
  }
  size_t cut = room;
  while (cut > 0 && !on_char_boundary(piece, cut)) --cut;
  text.append(piece.substr(0, cut));
  return true;
}

std::optional<VirtualFragments> virtual_selection_fragments(const WindowRuntimeCore& runtime,
                                                            std::optional<uint32_t> relative_to) {
  const SelectionState& s = runtime.selection.state;
  const SelectionPoint anchor = resolve_selection_anchor(runtime);
  const SelectionPoint focus = resolve_selection_focus(runtime, anchor);
  if (!anchor.valid() || !focus.valid()) return std::nullopt;
  const bool backward = virtual_selection_is_backward(runtime);
  const std::string* scope = relative_to ? &runtime.tree.nodes[*relative_to].path : nullptr;
  if (anchor == focus) {
    const uint64_t lo = std::min(s.anchor_offset, s.focus_offset);
    const uint64_t hi = std::max(s.anchor_offset, s.focus_offset);
    if (lo >= hi || selection_point_text(runtime, anchor).size() < hi) return std::nullopt;
    VirtualFragments out;
    out.backward = backward;
    out.fragments.push_back(
        anchor.is_node() ? collect_selected_text(runtime, anchor.node(), lo, hi,
                                                 relative_to.has_value(), relative_to.value_or(0))
                         : row_text_fragment(row_text_at(runtime, anchor), lo, hi, scope));
    out.text = out.fragments.back().text;
    return out;
  }
  SelectionPoint start = anchor, end = focus;
  uint64_t start_offset = s.anchor_offset, end_offset = s.focus_offset;
  const PointOrderKey ka = selection_point_order_key(runtime, anchor);
  const PointOrderKey kf = selection_point_order_key(runtime, focus);
  if (kf < ka) {
    std::swap(start, end);
    std::swap(start_offset, end_offset);
  }
  const auto root_path = selection_root_of_point(runtime, anchor);
  if (!root_path) return std::nullopt;
  const auto root = live_node_index_by_key(runtime, *root_path);
  Emit e{runtime,          relative_to,      start,        end,
         std::min(ka, kf), std::max(ka, kf), start_offset, end_offset,
         root.value_or(0), *root_path,       {},           std::nullopt};
  e.out.backward = backward;
  const auto first_end = end_in_row(runtime, start, start_offset);
  const auto last_end = end_in_row(runtime, end, end_offset);

  // Both ends in one unrealised row.
  if (start.kind == Kind::row_text && end.kind == Kind::row_text && start.first == end.first &&
      *first_end->row_key == *last_end->row_key) {
    emit_row(e, list_at_position(runtime, start.first).second->kept_row_texts, *first_end->row_key,
             first_end, last_end);
    if (e.out.text.empty()) return std::nullopt;
    return std::move(e.out);
  }

  const auto start_row = point_row_identity(runtime, start, 0);
  const auto end_row = point_row_identity(runtime, end, 0);
  std::optional<std::string> list_path;
  if (start_row)
    list_path = start_row->list_path;
  else if (end_row)
    list_path = end_row->list_path;
  else if (root) {
    const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(runtime.tree.nodes.size()),
                                              runtime.tree.live_node_count);
    for (uint32_t i = *root; i < count && within(runtime, i, *root); ++i) {
      const auto at = runtime.scroll.virtual_lists.find(runtime.tree.nodes[i].path);
      if (at != runtime.scroll.virtual_lists.end() && !at->second.selection_skip) {
        list_path = runtime.tree.nodes[i].path;
        break;
      }
    }
  }
  if (!list_path || !root) return std::nullopt;
  const auto list = live_node_index_by_key(runtime, *list_path);
  const auto state_at = runtime.scroll.virtual_lists.find(*list_path);
  if (!list || state_at == runtime.scroll.virtual_lists.end()) return std::nullopt;
  const VirtualListState& state = state_at->second;
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(runtime.tree.nodes.size()),
                                            runtime.tree.live_node_count);

  // Texts of the root before the list.
  for (uint32_t i = *root + 1; i < *list && !e.stop; ++i)
    if (within(runtime, i, *root)) e.node(i);

  const uint64_t n = state.keys.size();
  if (n > 0) {
    const uint64_t first_row = row_identity_index(row_identity_in_list(start_row, *list_path));
    const uint64_t last_row =
        row_identity_index_or_last(row_identity_in_list(end_row, *list_path), n - 1);
    for (uint64_t row = first_row; row <= last_row && !e.stop; ++row) {
      const std::string& key = state.keys[row];
      if (state.first <= row && row < state.last) {
        const std::string row_path = *list_path + "/" + key;
        for (uint32_t i = *list + 1; i < count && within(runtime, i, *list); ++i) {
          if (runtime.tree.nodes[i].path == row_path ||
              path_is_below(runtime.tree.nodes[i].path, row_path))
            e.node(i);
          if (e.stop) break;
        }
        continue;
      }
      const bool kept = std::any_of(state.kept_row_texts.begin(), state.kept_row_texts.end(),
                                    [&](const VirtualRowText& r) { return r.row_key == key; });
      if (kept) {
        emit_row(e, state.kept_row_texts, key, first_end, last_end);
        continue;
      }
      if (e.built_rows >= kSelectionRowCap || e.out.text.size() >= kSelectionTextCap) {
        e.out.truncated = true;
        e.out.rows_cut = e.built_rows >= kSelectionRowCap;
        e.stop = true;
        break;
      }
      std::vector<VirtualRowText> built;
      live_list_row(runtime, *list_path, row, built);
      ++e.built_rows;
      emit_row(e, built, key, first_end, last_end);
    }
  }

  // Texts of the root after the list.
  uint32_t after = *list + 1;
  while (after < count && within(runtime, after, *list)) ++after;
  for (uint32_t i = after; i < count && !e.stop && within(runtime, i, *root); ++i) e.node(i);

  if (e.out.text.empty()) return std::nullopt;
  return std::move(e.out);
}

}  // namespace oskel
