/*
 * Works out what text is selected and hands it out as ranges to paint, as a cached TextSelection
 * and as copied text. The stored anchor and focus are resolved to points, selected_ranges turns
 * them into a range for each text, and join_fragment_texts puts the pieces together. A selection
 * through unrealised rows leaves that path and is built by virtual_selection_fragments. On a copy,
 * the nearest handler above both ends may put its own text in place of the joined one. Results
 * stay in runtime.selection.cache until the ends, the drag state or the commit serial change.
 */
#include "oskel-runtime/selected_text.h"

#include <algorithm>
#include <cstdio>

#include "commit/element_path.h"
#include "selection/text_selection.h"
#include "selection/virtual_selection.h"
#include "virtual/virtual_fragments.h"

namespace oskel {
namespace {

// UTF-8 continuation bytes have 10 as their top bits. In a two-byte character C3 A9, the offset of
// A9 is no boundary. The end of the text and beyond count as one.
bool on_char_boundary(std::string_view text, uint64_t at) {
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// Once a piece has been cut, later pieces are dropped, even ones that would fit, so the result is
// an unbroken beginning of the full text. The text never grows past the cap, which keeps the
// subtraction below from wrapping.
void append_capped(JoinedText& out, std::string_view piece) {
  if (out.truncated) return;
  const size_t room = kSelectionTextCap - out.text.size();
  if (piece.size() <= room) {
    out.text.append(piece);
    return;
  }
  // Steps back so that no character is split. With room for 4 bytes and a piece of three ASCII
  // letters plus a two-byte character, the cut moves from 4 to 3.
  size_t cut = room;
  while (cut > 0 && !on_char_boundary(piece, cut)) --cut;
  out.text.append(piece.substr(0, cut));
  out.truncated = true;
}

// Climbing stops as soon as the index is no longer above the ancestor's, which works because
// parents come before their children.
bool within(const WindowRuntimeCore& runtime, uint32_t node, uint32_t ancestor) {
  std::optional<uint32_t> up = node;
  while (up && *up > ancestor) up = runtime.tree.nodes[*up].parent;
  return up == ancestor;
}

// The nearest element at or above `first` that has a copy handler and
// holds `last` too.
std::optional<uint32_t> copy_handler_over(const WindowRuntimeCore& runtime, uint32_t first,
                                          uint32_t last) {
  for (std::optional<uint32_t> up = first; up; up = runtime.tree.nodes[*up].parent) {
    const RetainedNode& n = runtime.tree.nodes[*up];
    if (n.props && n.props->on_copy && within(runtime, last, *up)) return up;
  }
  return std::nullopt;
}

// What the handler on `holder` sees: every text of the holder that the
// selection could reach, selected or not, with paths relative to it.
TextSelection handler_selection(const WindowRuntimeCore& runtime, uint32_t holder,
                                const std::vector<SelectedRange>& ranges, std::string joined) {
  TextSelection out;
  out.text = std::move(joined);
  const uint32_t first = ranges.front().node;
  const auto root = selection_root_of(runtime, first);
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(runtime.tree.nodes.size()),
                                            runtime.tree.live_node_count);
  for (uint32_t i = holder; i < count && within(runtime, i, holder); ++i) {
    // Without a root, only the text of the first range is passed on.
    if (root ? !selectable_in_root(runtime, i, root) : i != first) continue;
    const auto range = std::find_if(ranges.begin(), ranges.end(),
                                    [&](const SelectedRange& r) { return r.node == i; });
    // A text outside the selection is still listed, with the empty range 0 to 0.
    const uint64_t start = range == ranges.end() ? 0 : range->start;
    const uint64_t end = range == ranges.end() ? 0 : range->end;
    out.fragments.push_back(collect_selected_text(runtime, i, start, end, true, holder));
  }
  out.backward = virtual_selection_is_backward(runtime);
  return out;
}

}  // namespace

// Gives none as well when the anchor stands in a row that is not realised.
std::optional<uint32_t> resolve_anchor_node(const WindowRuntimeCore& runtime) {
  const SelectionPoint anchor = resolve_selection_anchor(runtime);
  if (!anchor.is_node()) return std::nullopt;
  return anchor.node();
}

std::optional<uint32_t> resolve_focus_node(const WindowRuntimeCore& runtime, uint32_t anchor) {
  const SelectionPoint focus = resolve_selection_focus(runtime, SelectionPoint::at_node(anchor));
  if (!focus.is_node()) return std::nullopt;
  return focus.node();
}

// Gives the ranges in node order, whichever way the selection was made, and leaves out empty ones.
std::vector<SelectedRange> selected_ranges(const WindowRuntimeCore& runtime) {
  std::vector<SelectedRange> out;
  const SelectionState& s = runtime.selection.state;
  const SelectionPoint anchor = resolve_selection_anchor(runtime);
  const SelectionPoint focus = resolve_selection_focus(runtime, anchor);
  if (!anchor.valid() || !focus.valid()) return out;
  // Within one text the offsets are ordered but not clamped: 7 and 3 give 3 to 7, but nothing if
  // the text has only 5 units. An end in an unrealised row has no node to report.
  if (anchor == focus) {
    if (!anchor.is_node()) return out;
    const uint64_t lo = std::min(s.anchor_offset, s.focus_offset);
    const uint64_t hi = std::max(s.anchor_offset, s.focus_offset);
    if (lo < hi && hi <= node_text_len(runtime, anchor.node()))
      out.push_back({anchor.node(), static_cast<uint32_t>(lo), static_cast<uint32_t>(hi)});
    return out;
  }
  const PointOrderKey ka = selection_point_order_key(runtime, anchor);
  const PointOrderKey kf = selection_point_order_key(runtime, focus);
  const bool forward = ka < kf;
  const SelectionPoint first = forward ? anchor : focus;
  const SelectionPoint last = forward ? focus : anchor;
  const PointOrderKey first_key = forward ? ka : kf;
  const PointOrderKey last_key = forward ? kf : ka;
  const uint64_t first_offset = forward ? s.anchor_offset : s.focus_offset;
  const uint64_t last_offset = forward ? s.focus_offset : s.anchor_offset;
  // Across texts only those of the earlier end's root count; a text without
  // a root is never selected together with others. An end in a row that is
  // not realised has no node: the realised texts up to it are selected.
  const auto root_path = selection_root_of_point(runtime, first);
  if (!root_path) return out;
  const auto root = live_node_index_by_key(runtime, *root_path);
  if (!root) return out;
  // Starts with everything after the root and narrows to the ends that have nodes. An end without
  // one leaves its side open, and the order keys in the loop then filter the texts.
  uint32_t from = *root + 1, to = static_cast<uint32_t>(runtime.tree.nodes.size());
  if (first.is_node()) from = first.node();
  if (last.is_node()) to = last.node() + 1;
  for (uint32_t i = from; i < to && i < runtime.tree.nodes.size(); ++i) {
    if (!selectable_in_root(runtime, i, root)) continue;
    if (!(first.is_node() && last.is_node())) {
      const PointOrderKey k = selection_point_order_key(runtime, SelectionPoint::at_node(i));
      if (k < first_key || last_key < k) continue;
    }
    const uint64_t length = node_text_len(runtime, i);
    // The first text runs from its offset, the last up to its offset, and those between are whole.
    // Lengths 10, 6 and 8 with offsets 4 and 3 give 4 to 10, 0 to 6 and 0 to 3. An offset past the
    // end is clamped, which can leave that range empty.
    const uint64_t lo = first == SelectionPoint::at_node(i) ? std::min(first_offset, length) : 0;
    const uint64_t hi = last == SelectionPoint::at_node(i) ? std::min(last_offset, length) : length;
    if (lo < hi) out.push_back({i, static_cast<uint32_t>(lo), static_cast<uint32_t>(hi)});
  }
  return out;
}

JoinedText join_fragment_texts(const WindowRuntimeCore& runtime,
                               const std::vector<SelectedRange>& ranges) {
  JoinedText out;
  std::optional<uint32_t> previous;
  for (const SelectedRange& r : ranges) {
    if (out.truncated) break;
    const RetainedNode& node = runtime.tree.nodes.at(r.node);
    // A skipped node does not become `previous`, so it adds no separator and the next piece is
    // placed against the last one that was added.
    if (!node.text) continue;
    const auto piece = node_text_between(*node.text, r.start, r.end);
    if (!piece) continue;
    if (previous) {
      const auto p = node_shown_rect(runtime, *previous);
      const auto c = node_shown_rect(runtime, r.node);
      // Texts side by side are joined by a tab, others by a line break unless one is already
      // there. With rects as left, top, right, bottom, 0,0,50,20 followed by 60,0,100,20 gives a
      // tab, while a next top of 20 gives a line break. The half unit absorbs small rounding
      // differences.
      if (c[1] < p[3] - 0.5f && c[0] >= p[2] - 0.5f)
        append_capped(out, "\t");
      else if (!out.text.ends_with('\n'))
        append_capped(out, "\n");
    }
    append_capped(out, *piece);
    previous = r.node;
  }
  return out;
}

std::shared_ptr<const TextSelection> current_selection(WindowRuntimeCore& runtime) {
  const SelectionState& s = runtime.selection.state;
  if (!s.anchor_path) return nullptr;
  std::optional<SelectionCache>& cache = runtime.selection.cache;
  // Reads within a frame compare, they do not copy.
  const bool same_focus = s.focus_path
                              ? cache && cache->focus_path && *cache->focus_path == *s.focus_path
                              : cache && !cache->focus_path;
  // The commit serial is part of the key because a commit can change the texts while the ends stay
  // the same. A hit may return null: a selection that yielded nothing is cached too and not built
  // again on each read.
  if (cache && same_focus && cache->commit_generation == runtime.tree.commit_serial &&
      cache->anchor_path == s.anchor_path && cache->anchor_offset == s.anchor_offset &&
      cache->focus_offset == s.focus_offset && cache->dragging == s.dragging)
    return cache->result;
  std::optional<std::string> focus_path;
  if (s.focus_path) focus_path = *s.focus_path;
  // Starts with a null result, which stays if neither branch below finds any text.
  SelectionCache built{s.anchor_path,   std::move(focus_path), runtime.tree.commit_serial,
                       s.anchor_offset, s.focus_offset,        s.dragging,
                       nullptr};
  // Selections through unrealised rows must go this way, as selected_ranges can only report texts
  // that have nodes.
  if (selection_in_virtual_rows(runtime)) {
    if (auto rows = virtual_selection_fragments(runtime)) {
      auto selection = std::make_shared<TextSelection>();
      selection->fragments = std::move(rows->fragments);
      selection->text = std::move(rows->text);
      selection->backward = rows->backward;
      selection->truncated = rows->truncated;
      built.result = std::move(selection);
    }
    cache = std::move(built);
    return cache->result;
  }
  const std::vector<SelectedRange> ranges = selected_ranges(runtime);
  if (!ranges.empty()) {
    auto selection = std::make_shared<TextSelection>();
    for (const SelectedRange& r : ranges)
      selection->fragments.push_back(
          collect_selected_text(runtime, r.node, r.start, r.end, false, r.node));
    JoinedText joined = join_fragment_texts(runtime, ranges);
    selection->text = std::move(joined.text);
    selection->truncated = joined.truncated;
    selection->backward = virtual_selection_is_backward(runtime);
    built.result = std::move(selection);
  }
  cache = std::move(built);
  return cache->result;
}

namespace {

// Expects the text after the cut, so its size is the number of bytes kept.
void report_cut(const std::string& text) {
  std::fprintf(stderr, "oskel: the copied selection was cut to its first %zu bytes\n", text.size());
}

// The live node an end of the selection stands at: its text, or for a
// text kept from a row that is not realised, its list.
std::optional<uint32_t> end_node(const WindowRuntimeCore& runtime, SelectionPoint point) {
  if (point.is_node()) return point.node();
  if (!point.valid()) return std::nullopt;
  const std::string* list = list_at_position(runtime, point.first).first;
  return list ? live_node_index_by_key(runtime, *list) : std::nullopt;
}

// A selection whose ends both lie in one row that is not realised: the copy
// handler nearest above both that the row's elements keep, if any.
const VirtualRowHandler* kept_handler_over(const WindowRuntimeCore& runtime, SelectionPoint a,
                                           SelectionPoint b) {
  using Kind = SelectionPoint::Kind;
  // The same `first` only places both ends in one list; the row keys are compared below to make
  // sure it is one row too.
  if (a.kind != Kind::row_text || b.kind != Kind::row_text || a.first != b.first) return nullptr;
  const VirtualRowText& ra = row_text_at(runtime, a);
  const VirtualRowText& rb = row_text_at(runtime, b);
  if (ra.row_key != rb.row_key) return nullptr;
  const VirtualRowHandler* nearest = nullptr;
  // Elements that hold the same text lie on one line of ancestors, so the longest path is the
  // nearest handler.
  for (const VirtualRowHandler& h : list_at_position(runtime, a.first).second->kept_row_handlers) {
    if (path_is_inside(ra.path, h.path) && path_is_inside(rb.path, h.path) &&
        (!nearest || h.path.size() > nearest->path.size()))
      nearest = &h;
  }
  return nearest;
}

// What a kept row's handler sees: the selected texts, with paths relative to
// the element that holds it.
std::optional<CopiedText> copy_by_kept_handler(const WindowRuntimeCore& runtime,
                                               const VirtualRowHandler& handler) {
  auto rows = virtual_selection_fragments(runtime);
  if (!rows) return std::nullopt;
  for (SelectionFragment& f : rows->fragments) {
    // The extra one removes the separator: under handler l/r1, the path l/r1/cell becomes cell.
    // The handler's own text gets an empty path, and paths outside it stay whole.
    if (f.path == handler.path)
      f.path.clear();
    else if (path_is_below(f.path, handler.path))
      f.path.erase(0, handler.path.size() + 1);
  }
  const TextSelection selection{std::move(rows->fragments), rows->text, rows->backward,
                                rows->truncated};
  // The handler's text is reported as not truncated, even if the selection it was given had been
  // cut. None means it declined.
  if (auto own = handler.on_copy(selection)) return CopiedText{std::move(*own), false};
  return std::nullopt;
}

// A selection through rows that are not realised: the handler nearest above
// the anchor that holds both ends decides, as over realised texts.
std::optional<CopiedText> copy_through_rows(WindowRuntimeCore& runtime) {
  const SelectionPoint anchor = resolve_selection_anchor(runtime);
  const SelectionPoint focus = resolve_selection_focus(runtime, anchor);
  // A kept handler inside the row is nearer than a live one, so it is asked first. If it declines,
  // the live elements above get their turn.
  if (const VirtualRowHandler* kept = kept_handler_over(runtime, anchor, focus)) {
    if (auto own = copy_by_kept_handler(runtime, *kept)) return own;
  }
  const auto from = end_node(runtime, anchor);
  const auto to = end_node(runtime, focus);
  if (!from || !to) return std::nullopt;
  const std::optional<uint32_t> holder = copy_handler_over(runtime, *from, *to);
  // Collected with the holder passed in, and the same result then serves as the plain copy if the
  // holder's handler declines or there is no holder.
  auto rows = virtual_selection_fragments(runtime, holder);
  if (!rows) return std::nullopt;
  if (holder) {
    TextSelection selection{std::move(rows->fragments), rows->text, rows->backward,
                            rows->truncated};
    if (auto own = runtime.tree.nodes[*holder].props->on_copy(selection))
      return CopiedText{std::move(*own), false};
  }
  // The row limit is reported ahead of the byte limit, so one copy prints at most one message.
  if (rows->rows_cut)
    std::fprintf(stderr, "oskel: the copied selection stopped after %zu rows that were not shown\n",
                 kSelectionRowCap);
  else if (rows->truncated)
    report_cut(rows->text);
  return CopiedText{std::move(rows->text), rows->truncated};
}

}  // namespace

std::optional<CopiedText> copy_selection_text(WindowRuntimeCore& runtime) {
  if (selection_in_virtual_rows(runtime)) return copy_through_rows(runtime);
  const std::vector<SelectedRange> ranges = selected_ranges(runtime);
  if (ranges.empty()) return std::nullopt;
  JoinedText joined = join_fragment_texts(runtime, ranges);
  // The joined text is passed on as a copy, because it is still needed below when the handler
  // declines.
  if (const auto holder = copy_handler_over(runtime, ranges.front().node, ranges.back().node)) {
    TextSelection selection = handler_selection(runtime, *holder, ranges, joined.text);
    selection.truncated = joined.truncated;
    if (auto own = runtime.tree.nodes[*holder].props->on_copy(selection))
      return CopiedText{std::move(*own), false};
  }
  // Checked only after the handler has been asked, so a handler can supply content for a selection
  // whose joined text is empty.
  if (joined.text.empty()) return std::nullopt;
  if (joined.truncated) report_cut(joined.text);
  return CopiedText{std::move(joined.text), joined.truncated};
}

// Clears first, so that without an anchor no old highlight remains to be painted.
void publish_selected_ranges(WindowRuntimeCore& runtime) {
  runtime.paint.selected.clear();
  if (!runtime.selection.state.anchor_path) return;
  runtime.paint.selected = selected_ranges(runtime);
}

void clear_window_selection(WindowRuntimeCore& runtime) {
  // Must come before the state is cleared, since the anchor is what tells whether there was a
  // selection to redraw. With none, no frame is requested here.
  if (runtime.selection.state.anchor_path) runtime.frame.needs_frame = true;
  clear_selection_state(runtime.selection.state);
  // Runs after the clearing so that the virtual rows are updated against the emptied state.
  update_virtual_selection(runtime);
}

}  // namespace oskel
