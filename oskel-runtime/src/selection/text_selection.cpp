/*
 * Holds the shared groundwork for text selection: which nodes can be selected, where they appear,
 * and what text a byte range yields. A window point goes through node_hit_frame, which undoes any
 * turn, and node_offset_at_point, which finds the byte under it; unit_range_at widens that byte to
 * a unit. For copying, collect_selected_text gets its text from node_text_between, which leaves
 * out skipped ranges and maps to the copy source when there is one. Geometry comes from the last
 * paint where it is available, otherwise from window_rect. Path helpers compare keys while
 * ignoring segments that start with '#'.
 */
#include "selection/text_selection.h"

#include <algorithm>
#include <cmath>

#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/turn.h"

namespace oskel {
namespace {

bool on_char_boundary(std::string_view text, uint64_t at) {
  if (at > text.size()) return false;
  return at == text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80;
}

// Node's line of the layout under a vertical position (device pixels).
size_t line_at(const Layout& layout, float y) {
  // A position above the text gives the first line and one below it the last. The layout must have
  // at least one line, since the fallback subtracts one from the count.
  for (size_t l = 0; l < layout.lines.size(); ++l)
    if (y < layout.lines[l].metrics.bottom) return l;
  return layout.lines.size() - 1;
}

// The byte of a line under a horizontal position: before the middle of an
// atom is its start; past the line's last atom is its end (a line feed
// that ends the line stays after it).
uint64_t offset_in_line(const Layout& layout, const Line& line, std::string_view shown, float x) {
  uint64_t end = line.text_end;
  // For a line "ab" plus line feed at bytes 0 to 3, the end becomes 2, so a click past the text
  // stays on this line. A truncated text is passed as an empty view, which turns this step off.
  if (end > line.text_start && end <= shown.size() && shown[end - 1] == '\n') --end;
  float at = line.metrics.offset + line.metrics.align_offset;
  for (uint32_t a = line.atom_start; a < line.atom_end && a < layout.atoms.size(); ++a) {
    const LayoutAtom& atom = layout.atoms[a];
    if (atom.text_start >= end) break;
    if (x < at + atom.advance / 2) return atom.text_start;
    at += atom.advance;
  }
  return end;
}

}  // namespace

// Yields the segments that do not start with '#': "a/#1/b" gives "a", then "b", then nothing.
// Reaching the last segment sets m_done, yet that segment is still returned if it qualifies.
std::optional<std::string_view> KeyedSegments::next() {
  while (!m_done) {
    const size_t slash = m_path.find('/', m_at);
    const size_t end = slash == std::string_view::npos ? m_path.size() : slash;
    const std::string_view seg = m_path.substr(m_at, end - m_at);
    if (slash == std::string_view::npos)
      m_done = true;
    else
      m_at = slash + 1;
    if (!seg.starts_with('#')) return seg;
  }
  return std::nullopt;
}

uint64_t node_text_len(const WindowRuntimeCore& runtime, uint32_t node) {
  const RetainedNode& n = runtime.tree.nodes.at(node);
  return n.text ? n.text->text.size() : 0;
}

bool node_is_selectable(const RetainedNode& node) {
  return !node.edit && !node.edit_binding && node.text && node.text->selectable &&
         !node.text->secure;
}

// The climb starts at the parent, so a selection root is not its own root; it belongs to the next
// root above it, if there is one.
std::optional<uint32_t> selection_root_of(const WindowRuntimeCore& runtime, uint32_t node) {
  std::optional<uint32_t> at = runtime.tree.nodes.at(node).parent;
  while (at) {
    const RetainedNode& n = runtime.tree.nodes.at(*at);
    if (n.props && n.props->selection_root) return at;
    at = n.parent;
  }
  return std::nullopt;
}

// An empty root is a valid argument and matches texts that have no selection root above them.
bool selectable_in_root(const WindowRuntimeCore& runtime, uint32_t node,
                        std::optional<uint32_t> root) {
  if (!node_is_selectable(runtime.tree.nodes.at(node))) return false;
  if (node >= runtime.tree.live_node_count || node_excluded(runtime, node)) return false;
  return selection_root_of(runtime, node) == root;
}

std::vector<uint32_t> selectable_nodes_in_root(const WindowRuntimeCore& runtime, uint32_t root) {
  std::vector<uint32_t> out;
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(runtime.tree.nodes.size()),
                                            runtime.tree.live_node_count);
  for (uint32_t i = root + 1; i < count; ++i) {
    // The tree is in order: the root's descendants follow it without a gap.
    std::optional<uint32_t> up = runtime.tree.nodes[i].parent;
    while (up && *up > root) up = runtime.tree.nodes[*up].parent;
    if (!up || *up != root) break;
    // Texts under a nested selection root are passed over, because their nearest root differs, but
    // the scan goes on behind them.
    if (selectable_in_root(runtime, i, root)) out.push_back(i);
  }
  return out;
}

std::optional<uint32_t> live_node_index_by_key(const WindowRuntimeCore& runtime,
                                               std::string_view path) {
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(runtime.tree.nodes.size()),
                                            runtime.tree.live_node_count);
  for (uint32_t i = 0; i < count; ++i)
    if (runtime.tree.nodes[i].path == path && !node_excluded(runtime, i)) return i;
  return std::nullopt;
}

std::array<float, 4> node_shown_rect(const WindowRuntimeCore& runtime, uint32_t node) {
  const PaintFrame& paint = runtime.paint;
  if (node < paint.painted.size() && paint.painted[node] && node < paint.rects.size()) {
    const Vec4& r = paint.rects[node];
    // Painted rectangles are stored as position and size in device pixels, and the result is edges
    // in window units. At scale 2, (20, 40, 100, 50) becomes left 10, top 20, right 60, bottom 45.
    if (r.z > 0 || r.w > 0) {
      const float s = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
      return {r.x / s, r.y / s, (r.x + r.z) / s, (r.y + r.w) / s};
    }
  }
  return runtime.tree.nodes.at(node).window_rect;
}

std::optional<std::array<float, 4>> node_painted_clip(const WindowRuntimeCore& runtime,
                                                      uint32_t node) {
  const PaintFrame& paint = runtime.paint;
  if (node >= paint.painted.size() || !paint.painted[node] || node >= paint.rects.size())
    return std::nullopt;
  // A node's own state is what it hands its children (cut to its own box
  // when it scrolls, reset inside a layer it opens); it was painted under
  // its parent's.
  const auto parent = runtime.tree.nodes.at(node).parent;
  const Vec4 c = parent ? node_turn_clip(parent, paint.states, paint.turns) : kUnboundedClip;
  const float s = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  // The clip already holds edges rather than a size, so its four values are only divided by the
  // scale.
  return std::array<float, 4>{c.x / s, c.y / s, c.z / s, c.w / s};
}

bool node_shows_through_clip(const WindowRuntimeCore& runtime, uint32_t node) {
  const PaintFrame& paint = runtime.paint;
  // Counts as visible when no painted extent is known, so a node is not dropped merely because it
  // has yet to be painted.
  if (node >= paint.rects.size() || !(paint.rects[node].z > 0 || paint.rects[node].w > 0))
    return true;
  const auto clip = node_painted_clip(runtime, node);
  if (!clip) return true;
  const auto r = node_shown_rect(runtime, node);
  const auto& c = *clip;
  return c[2] > r[0] && c[0] < r[2] && c[3] > r[1] && c[1] < r[3];
}

std::vector<VisibleNodeRect> visible_node_rects(const WindowRuntimeCore& runtime,
                                                std::span<const uint32_t> nodes) {
  std::vector<VisibleNodeRect> out;
  out.reserve(nodes.size());
  for (const uint32_t n : nodes) {
    if (!node_shows_through_clip(runtime, n)) continue;
    const auto r = node_shown_rect(runtime, n);
    out.push_back({n, r[0], r[1], r[2], r[3]});
  }
  return out;
}

NodeHitFrame node_hit_frame(const WindowRuntimeCore& runtime, uint32_t node, float x, float y) {
  NodeHitFrame frame{node_shown_rect(runtime, node), x, y};
  const PaintFrame& paint = runtime.paint;
  if (node >= paint.states.size()) return frame;
  const uint32_t t = paint.states[node].turn_index;
  // Turn indices start at one, with zero for no turn, hence the subtraction. Without a usable turn
  // the point is returned unchanged.
  if (t == 0 || t - 1 >= paint.turns.size()) return frame;
  // The turn maps device pixels: undo its offset, then its matrix.
  const Turn& turn = paint.turns[t - 1];
  const float d = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  const auto& m = turn.matrix;
  const float px = x * d - turn.offset[0], py = y * d - turn.offset[1];
  const float det = m[0] * m[3] - m[1] * m[2];
  // A matrix that flattens the plane has no inverse. NaN marks the point as lying nowhere, and
  // node_offset_at_point answers it with no offset; the negated test also catches a NaN
  // determinant.
  if (!(std::abs(det) > 1e-12f)) {
    frame.x = frame.y = NAN;
    return frame;
  }
  // Applies the inverse of the 2x2 matrix, then returns to window units. With matrix {0, -1, 1,
  // 0}, no offset and d 1, the turned point (-5, 3) comes from (3, 5).
  frame.x = (m[3] * px - m[1] * py) / det / d;
  frame.y = (-m[2] * px + m[0] * py) / det / d;
  return frame;
}

std::optional<uint64_t> node_offset_at_point(const WindowRuntimeCore& runtime, uint32_t node,
                                             float x, float y) {
  const RetainedNode& n = runtime.tree.nodes.at(node);
  if (!n.text || !n.text_layout) return std::nullopt;
  const Layout& layout = *n.text_layout;
  const uint64_t length = n.text->text.size();
  if (layout.lines.empty()) return 0;
  const float d = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  // A zoomed subtree paints its text, paddings included, at its zoom.
  float s = 1;
  // The lower bound keeps the divisions by s below finite when the zoom is zero.
  if (node < runtime.paint.states.size())
    s = std::fmax(runtime.paint.states[node].zoom.scale, 0.0001f);
  const NodeHitFrame frame = node_hit_frame(runtime, node, x, y);
  if (!std::isfinite(frame.x) || !std::isfinite(frame.y)) return std::nullopt;
  const float left = frame.rect[0] + n.insets[0] * s;
  const float top = frame.rect[1] + n.insets[1] * s;
  // Dividing by the zoom brings the point back to the layout's own device pixels. With left edge
  // 10, inset 4, s 2 and d 1, the text starts at 18, so x 38 gives lx 10.
  const float lx = (frame.x - left) * d / s;
  const float ly = (frame.y - top) * d / s;
  // A cut text shows an ellipsis in place of bytes [a, b) of the text.
  const std::string_view shown = n.text_truncated ? std::string_view{} : n.text->text;
  uint64_t offset = offset_in_line(layout, layout.lines[line_at(layout, ly)], shown, lx);
  if (n.text_truncated) {
    const auto [a, b] = n.text_cut;
    // The ellipsis takes three bytes in UTF-8. With the cut from 10 to 40, laid-out offset 10
    // stays, 12 lies in the ellipsis and becomes 40, and 15 becomes 15 + 30 - 3 = 42.
    if (offset > a) offset = offset <= a + 3 ? b : offset + (b - a) - 3;
  }
  return std::min(offset, length);
}

std::pair<uint64_t, uint64_t> unit_range_at(const WindowRuntimeCore& runtime, uint32_t node,
                                            uint64_t offset, SelectionUnit unit) {
  const RetainedNode& n = runtime.tree.nodes.at(node);
  const std::string_view text = n.text ? std::string_view(n.text->text) : std::string_view{};
  const auto range = text_unit_bounds(text, offset, unit);
  if (unit != SelectionUnit::word || !n.text || n.text->skip_ranges.empty()) return range;
  const auto& skips = n.text->skip_ranges;
  auto [start, end] = range;
  // Skipped ranges are trimmed off both ends of a word: 5 to 12 with a skip of 5 to 7 becomes 7 to
  // 12. The second loop runs backwards so that adjoining skips at the end fall away one after
  // another. If nothing would remain, the untrimmed word is returned.
  for (const auto& [a, b] : skips)
    if (a <= start && start < b) start = std::min<uint64_t>(b, end);
  for (auto it = skips.rbegin(); it != skips.rend(); ++it)
    if (it->first < end && end <= it->second) end = std::max<uint64_t>(it->first, start);
  if (start < end) return {start, end};
  return range;
}

// Each pair holds a source offset and the shown offset it stands for, ascending by the latter as
// the binary searches need. The slice widens to the enclosing pairs: for source "**bold**" with
// pairs (2, 0) and (6, 4), shown bytes 1 to 3 give the whole "bold". Without pairs the slice is
// empty, not null.
std::optional<std::string_view> source_text_slice(const CopySource& source, uint64_t start,
                                                  uint64_t end) {
  const std::string_view text = source.text;
  const auto& pairs = source.offsets;
  uint64_t from = text.size(), to = text.size();
  if (!pairs.empty()) {
    // The last pair at or before the start; the first pair when none is.
    auto after_start = std::upper_bound(pairs.begin(), pairs.end(), start,
                                        [](uint64_t v, const auto& p) { return v < p.second; });
    from = after_start == pairs.begin() ? pairs.front().first : std::prev(after_start)->first;
    // The first pair at or after the end; the source's end when none is.
    auto at_end = std::lower_bound(pairs.begin(), pairs.end(), end,
                                   [](const auto& p, uint64_t v) { return p.second < v; });
    to = at_end == pairs.end() ? text.size() : at_end->first;
  }
  if (from > to || to > text.size()) return std::nullopt;
  if (!on_char_boundary(text, from) || !on_char_boundary(text, to)) return std::nullopt;
  return text.substr(from, to - from);
}

// Null means the text may not or cannot be given: it is secure, the range is reversed or too long,
// or a cut falls inside a character. An empty string is a valid result, for instance when the
// whole range is skipped.
std::optional<std::string> node_text_between(const ElementText& text, uint64_t start,
                                             uint64_t end) {
  if (text.secure) return std::nullopt;
  const std::string_view shown = text.text;
  if (start > end || end > shown.size()) return std::nullopt;
  std::string out;
  auto append = [&](uint64_t from, uint64_t to) {
    if (!on_char_boundary(shown, from) || !on_char_boundary(shown, to)) return false;
    if (!text.copy_source) {
      out.append(shown.substr(from, to - from));
      return true;
    }
    const auto slice = source_text_slice(*text.copy_source, from, to);
    if (!slice) return false;
    out.append(*slice);
    return true;
  };
  uint64_t at = start;
  for (const auto& [a, b] : text.skip_ranges) {
    if (b <= at) continue;
    // Stopping here relies on the skipped ranges being in ascending order. For 0 to 10 with a skip
    // of 3 to 5, the loop appends 0 to 3 and the step after it appends 5 to 10.
    if (a >= end) break;
    if (a > at && !append(at, a)) return std::nullopt;
    at = std::max<uint64_t>(at, b);
  }
  if (at < end && !append(at, end)) return std::nullopt;
  // An empty range appends nothing and so has had no boundary check; a start inside a character
  // must still give null.
  if (at >= end && !on_char_boundary(shown, start)) return std::nullopt;
  return out;
}

// Skipped bytes at either end need not be selected: with length 10 and skips 0 to 2 and 8 to 10,
// the range 2 to 8 is whole. If the skips cover everything, the full length is required instead.
// Empty texts and empty ranges are not whole.
bool covers_whole_text(const ElementText* text, uint64_t length, uint64_t start, uint64_t end) {
  uint64_t first = 0, last = length;
  if (text) {
    const auto& skips = text->skip_ranges;
    for (const auto& [a, b] : skips)
      if (a <= first && first < b) first = std::min<uint64_t>(b, length);
    for (auto it = skips.rbegin(); it != skips.rend(); ++it)
      if (it->first < last && last <= it->second) last = std::max<uint64_t>(it->first, first);
    if (first >= last) first = 0, last = length;
  }
  return start <= first && end >= last && length > 0 && start < end;
}

SelectionFragment collect_selected_text(const WindowRuntimeCore& runtime, uint32_t node,
                                        uint64_t start, uint64_t end, bool relative,
                                        uint32_t root) {
  const RetainedNode& n = runtime.tree.nodes.at(node);
  SelectionFragment f;
  f.path = n.path;
  // The root's own path becomes empty, and a descendant's loses the root's path and the slash.
  // Checking for that slash keeps "list2/a" from passing as a child of "list"; a path outside the
  // root stays complete.
  if (relative) {
    const std::string& base = runtime.tree.nodes.at(root).path;
    if (node == root) {
      f.path.clear();
    } else if (n.path.size() > base.size() && n.path.starts_with(base) &&
               n.path[base.size()] == '/') {
      f.path = n.path.substr(base.size() + 1);
    }
  }
  if (n.text) f.text = node_text_between(*n.text, start, end).value_or(std::string{});
  f.key = n.key;
  f.start = start;
  f.end = end;
  f.length = node_text_len(runtime, node);
  f.whole = covers_whole_text(n.text ? &*n.text : nullptr, f.length, start, end);
  return f;
}

// Splits behind the last segment that is neither empty nor starts with '#': "a/row/#0/#1" gives
// "a/row" and "/#0/#1". The first segment has no slash before it and is handled after the loop;
// null means no such segment was found.
std::optional<std::pair<std::string_view, std::string_view>> split_key_path(std::string_view path) {
  // A slash at index 0 must end the loop, because 0 - 1 wraps to npos and rfind would start again
  // from the end of the path.
  for (size_t slash = path.rfind('/'); slash != std::string_view::npos;
       slash = slash == 0 ? std::string_view::npos : path.rfind('/', slash - 1)) {
    if (slash + 1 < path.size() && path[slash + 1] != '#' && path[slash + 1] != '/') {
      const size_t seg_end = path.find('/', slash + 1);
      const size_t cut = seg_end == std::string_view::npos ? path.size() : seg_end;
      return std::pair{path.substr(0, cut), path.substr(cut)};
    }
  }
  if (path.starts_with('#')) return std::nullopt;
  const size_t first = path.find('/');
  const size_t cut = first == std::string_view::npos ? path.size() : first;
  return std::pair{path.substr(0, cut), path.substr(cut)};
}

// The tails must be identical, while '#' segments within the heads may differ: "a/#1/b/#0" and
// "a/#2/b/#0" share a scope, but "a/#1/b/#3" does not. A path without a keyed segment shares a
// scope with none, not even itself.
bool same_key_scope(std::string_view a, std::string_view b) {
  const auto sa = split_key_path(a);
  const auto sb = split_key_path(b);
  if (!sa || !sb || sa->second != sb->second) return false;
  // Both heads' keyed segments in step, without building lists of them.
  KeyedSegments ra = keyed_segments(sa->first), rb = keyed_segments(sb->first);
  while (true) {
    const auto a_seg = ra.next();
    const auto b_seg = rb.next();
    if (!a_seg || !b_seg) return !a_seg && !b_seg;
    if (*a_seg != *b_seg) return false;
  }
}

// The offsets, the unit and its range, and anchor_text keep their old values, so they do not show
// whether a selection exists.
void clear_selection_state(SelectionState& state) {
  state.anchor_path.reset();
  state.focus_path.reset();
  state.focus_text.clear();
  state.anchor_row.reset();
  state.focus_row.reset();
  state.selected_row_keys.clear();
  state.dragging = false;
}

}  // namespace oskel
