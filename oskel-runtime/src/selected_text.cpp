/*
 * Turns the stored selection, two element paths with byte offsets, into byte ranges per node and
 * into text. selected_ranges is the base: it resolves both ends against the current nodes and
 * returns ranges in node order, or none when an end no longer fits. Painting, the cached selection
 * and copying all start from those ranges, and join_fragment_texts makes the capped plain text for
 * the latter two. Nodes are expected with parents before their children, which the walks up and
 * through subtrees rely on.
 */
#include "oskel-runtime/selected_text.h"

#include <algorithm>
#include <cstdio>

#include "oskel-runtime/text_selection.h"

namespace oskel {
namespace {

bool on_char_boundary(std::string_view text, uint64_t at) {
  // UTF-8 continuation bytes have the top bits 10. In a two-byte character the offsets 0 and 2 are
  // boundaries and 1 is not; the end of the text is one as well.
  return at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// Whether `current` still begins with `stored`'s first `length` bytes.
bool text_agrees(std::string_view stored, std::string_view current, uint64_t length) {
  // With length 0 the whole stored text must still lead the current one, so text that only grew at
  // its end passes.
  if (length == 0) return current.starts_with(stored);
  if (length > stored.size() || length > current.size()) return false;
  if (!on_char_boundary(stored, length) || !on_char_boundary(current, length)) return false;
  return stored.substr(0, length) == current.substr(0, length);
}

void append_capped(JoinedText& out, std::string_view piece) {
  // After a cut nothing more is added, or a short later piece would follow the gap as if nothing
  // were left out.
  if (out.truncated) return;
  // No append exceeds the room left, so the text never outgrows the cap and this subtraction
  // cannot wrap.
  const size_t room = kSelectionTextCap - out.text.size();
  if (piece.size() <= room) {
    out.text.append(piece);
    return;
  }
  // Step back to a whole character: with room for 4 bytes and a three-byte character starting at
  // byte 3, the cut falls at 3.
  size_t cut = room;
  while (cut > 0 && !on_char_boundary(piece, cut)) --cut;
  out.text.append(piece.substr(0, cut));
  out.truncated = true;
}

bool within(const WindowRuntimeCore& runtime, uint32_t node, uint32_t ancestor) {
  // Parents have lower indexes, so the climb can stop once it reaches or passes the ancestor: from
  // 9 through 6 to 2, looking for 4, it ends at 2 and answers false.
  std::optional<uint32_t> up = node;
  while (up && *up > ancestor) up = runtime.nodes[*up].parent;
  return up == ancestor;
}

// The nearest element at or above `first` that has a copy handler and
// holds `last` too.
std::optional<uint32_t> copy_handler_over(const WindowRuntimeCore& runtime, uint32_t first,
                                          uint32_t last) {
  for (std::optional<uint32_t> up = first; up; up = runtime.nodes[*up].parent) {
    const RetainedNode& n = runtime.nodes[*up];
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
  const uint32_t count =
      std::min<uint32_t>(static_cast<uint32_t>(runtime.nodes.size()), runtime.live_node_count);
  // A subtree lies in one unbroken run of indexes, so the first node outside the holder ends the
  // loop.
  for (uint32_t i = holder; i < count && within(runtime, i, holder); ++i) {
    // Without a selection root only the first selected text is reported.
    if (root ? !selectable_in_root(runtime, i, root) : i != first) continue;
    const auto range = std::find_if(ranges.begin(), ranges.end(),
                                    [&](const SelectedRange& r) { return r.node == i; });
    // A text the selection does not touch is still listed, with the empty range 0 to 0.
    const uint64_t start = range == ranges.end() ? 0 : range->start;
    const uint64_t end = range == ranges.end() ? 0 : range->end;
    out.fragments.push_back(collect_selected_text(runtime, i, start, end, true, holder));
  }
  const auto anchor = resolve_selection_anchor(runtime);
  const auto focus = anchor ? resolve_selection_focus(runtime, *anchor) : std::nullopt;
  const SelectionState& s = runtime.selection.state;
  // Offsets are compared only when both ends are in the same node; otherwise node order decides.
  out.backward = anchor && focus &&
                 (*focus < *anchor || (*focus == *anchor && s.focus_offset < s.anchor_offset));
  return out;
}

}  // namespace

std::optional<uint32_t> resolve_selection_anchor(const WindowRuntimeCore& runtime) {
  const SelectionState& s = runtime.selection.state;
  if (!s.anchor_path) return std::nullopt;
  const auto node = live_node_index_by_key(runtime, *s.anchor_path);
  if (!node || !node_is_selectable(runtime.nodes[*node])) return std::nullopt;
  const std::string_view current = runtime.nodes[*node].text->text;
  // `length` is how many leading bytes must be unchanged for the offsets to keep their meaning.
  // With anchor offset 3, a unit range ending at 5 and focus offset 9 in the same node, the first
  // 9 bytes must agree, and edits after them do no harm.
  uint64_t length = std::max(s.anchor_offset, s.unit_range.second);
  if (!s.focus) {
    length = std::max(length, s.focus_offset);
  } else if (const auto focus = live_node_index_by_key(runtime, s.focus->first);
             focus && *focus > *node) {
    // A focus in a later node means the selection runs through the end of the anchor's text, so
    // all of the stored text must agree. With an earlier focus the part up to the anchor is
    // enough.
    length = s.anchor_text.size();
  }
  if (!text_agrees(s.anchor_text, current, length)) return std::nullopt;
  return node;
}

std::optional<uint32_t> resolve_selection_focus(const WindowRuntimeCore& runtime, uint32_t anchor) {
  const SelectionState& s = runtime.selection.state;
  // No separate focus means that both ends lie in the anchor's node.
  if (!s.focus) return anchor;
  const auto node = live_node_index_by_key(runtime, s.focus->first);
  if (!node || !node_is_selectable(runtime.nodes[*node])) return std::nullopt;
  return node;
}

std::vector<SelectedRange> selected_ranges(const WindowRuntimeCore& runtime) {
  std::vector<SelectedRange> out;
  const SelectionState& s = runtime.selection.state;
  const auto anchor = resolve_selection_anchor(runtime);
  if (!anchor) return out;
  const auto focus = resolve_selection_focus(runtime, *anchor);
  if (!focus) return out;
  if (*anchor == *focus) {
    const uint64_t lo = std::min(s.anchor_offset, s.focus_offset);
    const uint64_t hi = std::max(s.anchor_offset, s.focus_offset);
    // Offsets 8 and 3 give the range 3 to 8. Equal offsets select nothing, and an end beyond the
    // text yields no range here, whereas the offsets of a selection across nodes are clamped.
    if (lo < hi && hi <= node_text_len(runtime, *anchor))
      out.push_back({*anchor, static_cast<uint32_t>(lo), static_cast<uint32_t>(hi)});
    return out;
  }
  // Node order, not the direction of the drag, decides which end comes first, so callers get
  // ascending ranges.
  const bool forward = *anchor < *focus;
  const uint32_t first = forward ? *anchor : *focus;
  const uint32_t last = forward ? *focus : *anchor;
  const uint64_t first_offset = forward ? s.anchor_offset : s.focus_offset;
  const uint64_t last_offset = forward ? s.focus_offset : s.anchor_offset;
  // Across nodes only texts of the start's root count; a text without a
  // root is never selected together with others.
  const auto root = selection_root_of(runtime, first);
  if (!root) return out;
  for (uint32_t i = first; i <= last; ++i) {
    if (!selectable_in_root(runtime, i, root)) continue;
    const uint64_t length = node_text_len(runtime, i);
    // For texts of 10, 4 and 8 bytes, a start at 6 and an end at 3 give 6 to 10, 0 to 4 and 0 to
    // 3. Ranges left empty are skipped.
    const uint64_t lo = i == first ? std::min(first_offset, length) : 0;
    const uint64_t hi = i == last ? std::min(last_offset, length) : length;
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
    const RetainedNode& node = runtime.nodes.at(r.node);
    if (!node.text) continue;
    const auto piece = node_text_between(*node.text, r.start, r.end);
    if (!piece) continue;
    // The separator depends on where the two texts show, and a node that gave no piece does not
    // count as the previous one.
    if (previous) {
      const auto p = node_shown_rect(runtime, *previous);
      const auto c = node_shown_rect(runtime, r.node);
      // Rects are left, top, right, bottom. After a text at 0, 0, 50, 20, one starting at x 60 and
      // y 0 is beside it and gets a tab; one at x 0 and y 24 gets a newline, unless the text
      // already ends with one. The half point absorbs small overlaps.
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
  const bool same_focus = s.focus
                              ? cache && cache->focus_path && *cache->focus_path == s.focus->first
                              : cache && !cache->focus_path;
  // The commit serial is part of the key because the same paths and offsets can cover other text
  // after a commit.
  if (cache && same_focus && cache->commit_generation == runtime.commit_serial &&
      cache->anchor_path == s.anchor_path && cache->anchor_offset == s.anchor_offset &&
      cache->focus_offset == s.focus_offset && cache->dragging == s.dragging)
    return cache->result;
  std::optional<std::string> focus_path;
  if (s.focus) focus_path = s.focus->first;
  SelectionCache built{s.anchor_path,   std::move(focus_path), runtime.commit_serial,
                       s.anchor_offset, s.focus_offset,        s.dragging,
                       nullptr};
  const std::vector<SelectedRange> ranges = selected_ranges(runtime);
  // With no ranges the result stays null and is cached as such, so an empty selection is not
  // worked out again on each read.
  if (!ranges.empty()) {
    auto selection = std::make_shared<TextSelection>();
    for (const SelectedRange& r : ranges)
      selection->fragments.push_back(
          collect_selected_text(runtime, r.node, r.start, r.end, false, r.node));
    JoinedText joined = join_fragment_texts(runtime, ranges);
    selection->text = std::move(joined.text);
    selection->truncated = joined.truncated;
    const auto anchor = resolve_selection_anchor(runtime);
    const auto focus = anchor ? resolve_selection_focus(runtime, *anchor) : std::nullopt;
    selection->backward =
        anchor && focus &&
        (*focus < *anchor || (*focus == *anchor && s.focus_offset < s.anchor_offset));
    built.result = std::move(selection);
  }
  cache = std::move(built);
  // The result is shared, so a caller can keep it after the cache has been replaced.
  return cache->result;
}

std::optional<CopiedText> copy_selection_text(WindowRuntimeCore& runtime) {
  const std::vector<SelectedRange> ranges = selected_ranges(runtime);
  if (ranges.empty()) return std::nullopt;
  JoinedText joined = join_fragment_texts(runtime, ranges);
  // The nearest handler that holds both the first and the last range is asked before the empty
  // text check, so it can supply content where the plain text has none.
  if (const auto holder = copy_handler_over(runtime, ranges.front().node, ranges.back().node)) {
    // The joined text is copied rather than moved, because it is still needed when the handler
    // returns nothing.
    TextSelection selection = handler_selection(runtime, *holder, ranges, joined.text);
    selection.truncated = joined.truncated;
    if (auto own = runtime.nodes[*holder].props->on_copy(selection))
      return CopiedText{std::move(*own), false};
  }
  if (joined.text.empty()) return std::nullopt;
  if (joined.truncated)
    std::fprintf(stderr, "oskel: the copied selection was cut to its first %zu bytes\n",
                 joined.text.size());
  return CopiedText{std::move(joined.text), joined.truncated};
}

void publish_selected_ranges(WindowRuntimeCore& runtime) {
  // Clearing first removes the old highlight even when there is no selection any more.
  runtime.paint.selected.clear();
  if (!runtime.selection.state.anchor_path) return;
  runtime.paint.selected = selected_ranges(runtime);
}

}  // namespace oskel
