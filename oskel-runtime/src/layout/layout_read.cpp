/*
 * Answers where keyed elements, keyed text spans and the selection stand, and reports moved
 * elements to those that carry a layout callback. During a commit, settle_layout_reads_by resolves
 * the reads against the tree just built and has it rebuilt while answers change, up to a fixed
 * count. Published answers live in runtime.reads.read_answers, which refresh_layout_reads renews
 * from the window's own tree. layout_read_pass instead compares with the rectangles last kept in
 * layout_reports and queues input records. Node and span answers hold x, y, width and height,
 * whereas window_rect and span boxes hold left, top, right and bottom.
 */
#include "oskel-runtime/layout_read.h"

#include <algorithm>
#include <cmath>

#include "commit/element_path.h"
#include "commit/ellipsis_remap.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/key_index.h"
#include "oskel-runtime/scale_offsets.h"
#include "oskel-text/decorations.h"
#include "scroll/sticky.h"
#include "selection/selection_geometry.h"

namespace oskel {

namespace {

constexpr int kMaxReadRebuilds = 2;
// A key with this prefix asks for the place where the element shows, scrolling included; without
// it the answer is the place in the layout. The escape ends before the w, which is no hex digit,
// so the first byte is 1.
constexpr std::string_view kWindowPrefix = "\x01window:";

// The box around the laid-out pieces of the shown bytes [start, end) of a
// text node, in the coordinates of its window rectangle; none when nothing
// of them shows.
std::optional<std::array<float, 4>> span_box(const WindowRuntimeCore& runtime,
                                             const RetainedNode& node, uint32_t start,
                                             uint32_t end) {
  if (!node.text_layout) return std::nullopt;
  const auto [from, to] = shown_text_range(node, start, end);
  if (from >= to) return std::nullopt;
  thread_local std::vector<RangeRect> pieces;
  pieces.clear();
  layout_range_rects(*node.text_layout, from, to, pieces);
  if (pieces.empty()) return std::nullopt;
  // The pieces are divided by the device scale to reach the units of the window rectangle; a scale
  // that is not positive counts as 1. At scale 2, a node at left 100 with inset 4 and a piece
  // starting at 30 gives 104 + 15 = 119.
  const float d = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  std::array<float, 4> box{pieces[0].x0, pieces[0].y0, pieces[0].x1, pieces[0].y1};
  // A span that wraps has several pieces, and the box is the union of them.
  for (const RangeRect& r : pieces) {
    box = {std::min(box[0], r.x0), std::min(box[1], r.y0), std::max(box[2], r.x1),
           std::max(box[3], r.y1)};
  }
  const float left = node.window_rect[0] + node.insets[0];
  const float top = node.window_rect[1] + node.insets[1];
  return std::array<float, 4>{left + box[0] / d, top + box[1] / d, left + box[2] / d,
                              top + box[3] / d};
}

// The first span of a text node that carries `key` (a key path names the
// text's own keyed ancestors before it) and its box, or none.
std::optional<std::pair<uint32_t, std::array<float, 4>>> span_in_node(
    const WindowRuntimeCore& runtime, const NodeList& nodes, uint32_t index, std::string_view key) {
  const RetainedNode& node = nodes[index];
  if (!node.text || node.taken) return std::nullopt;
  for (const TextSpan& span : node.text->links) {
    // The suffix test is cheap and spares most spans the path string built for the full match.
    if (!span.key || !key.ends_with(*span.key)) continue;
    if (!key_path_matches(key, node.path + "/" + *span.key, *span.key)) continue;
    // A matching span that does not show is passed over, so a later one with the same key can
    // still answer.
    if (const auto box = span_box(runtime, node, span.start, span.end))
      return std::pair{index, *box};
  }
  return std::nullopt;
}

}  // namespace

bool layout_read_changed(const KeyedEntry& entry, const LayoutAnswer& old,
                         const LayoutAnswer& fresh) {
  if (entry.key == kSelectionReadKey) return selection_read_changed(old, fresh);
  // An answer that came or went is a change whatever the view compares.
  if (old.known != fresh.known) return true;
  if (!old.known) return false;
  // A comparer supplied by the reader decides alone; the tolerance of half a unit below applies
  // only without one.
  if (const ReadComparer* comparer = entry.comparer())
    return !comparer->same(ReadRect(old.rect), ReadRect(fresh.rect));
  for (int i = 0; i < 4; ++i) {
    if (std::fabs(old.rect[i] - fresh.rect[i]) > 0.5f) return true;
  }
  return false;
}

namespace {

// `index`: one built for `nodes`, else none (a scan).
std::optional<std::pair<uint32_t, std::array<float, 4>>> node_links_in(
    const WindowRuntimeCore& runtime, const NodeList& nodes, const KeyIndex* index,
    std::string_view key) {
  // With an index only its candidates are tried, and a miss is final: there is no scan afterwards.
  // The index must therefore have been built for these nodes.
  if (index) {
    for (const uint32_t i : key_index_find_path(*index, key)) {
      if (i >= nodes.size()) continue;
      if (auto found = span_in_node(runtime, nodes, i, key)) return found;
    }
    return std::nullopt;
  }
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    if (auto found = span_in_node(runtime, nodes, i, key)) return found;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::pair<uint32_t, std::array<float, 4>>> layout_node_links(
    const WindowRuntimeCore& runtime, const NodeList& nodes, bool use_index, std::string_view key) {
  return node_links_in(runtime, nodes, use_index ? &runtime.tree.key_index : nullptr, key);
}

// Combines the node's window position with its laid-out width and height.
std::array<float, 4> node_view_rect(const WindowRuntimeCore& runtime, const NodeList& nodes,
                                    uint32_t index, bool window_coords) {
  const RetainedNode& node = nodes[index];
  std::array<float, 4> r{node.window_rect[0], node.window_rect[1], node.rect[2], node.rect[3]};
  // A node drifting with its scale is reported where its layout put it.
  if (!runtime.moves.scale_offsets.empty()) {
    const auto [dx, dy] =
        scale_offset_shift(runtime.moves.scale_offsets, runtime.motion.store, node.node_id);
    r[0] -= dx;
    r[1] -= dy;
  }
  if (!window_coords) return r;
  // Where it shows: scrolled, stuck, or beside its anchor target.
  const std::array<float, 4> shown =
      sticky_node_rect(nodes, runtime.scroll.viewports, index, runtime.window.viewport_size[0],
                       runtime.window.viewport_size[1]);
  // Adding the difference, instead of taking the shown position, keeps the drift correction. A
  // node at x = 50 with a drift of 3 that shows at 20 is reported at 50 - 3 - 30 = 17.
  r[0] += shown[0] - node.window_rect[0];
  r[1] += shown[1] - node.window_rect[1];
  return r;
}

namespace {

// Tries the selection key first, then an element and last a text span, so an element wins over a
// span with the same key. The window prefix is cut off before the lookups, which know only plain
// keys.
LayoutAnswer read_node_rect_in(WindowRuntimeCore& runtime, const NodeList& nodes,
                               const KeyIndex* index, std::string_view key) {
  // The selection is read from the tree the window shows.
  if (key == kSelectionReadKey) return selection_read_answer(runtime);
  const bool window_coords = key.starts_with(kWindowPrefix);
  if (window_coords) key.remove_prefix(kWindowPrefix.size());
  const auto found =
      index ? key_index_lookup(*index, nodes, key) : find_node_by_key_path(nodes, key);
  if (found) return LayoutAnswer{true, node_view_rect(runtime, nodes, *found, window_coords)};
  // A span inside a text: where its text shows, moved with the text node.
  const auto span = node_links_in(runtime, nodes, index, key);
  if (!span) return {};
  const auto& [holder, box] = *span;
  std::array<float, 4> r = node_view_rect(runtime, nodes, holder, window_coords);
  // The span keeps its offset inside the holder while the holder's reported position may differ
  // from its window rectangle. With the holder at 40 in the window but reported at 30, a span box
  // from 55 to 95 becomes x = 45 with width 40.
  r[0] += box[0] - nodes[holder].window_rect[0];
  r[1] += box[1] - nodes[holder].window_rect[1];
  r[2] = box[2] - box[0];
  r[3] = box[3] - box[1];
  return LayoutAnswer{true, r};
}

}  // namespace

// use_index selects the index of runtime.tree, so it may be set only when that index matches the
// nodes passed in.
LayoutAnswer read_node_rect(WindowRuntimeCore& runtime, const NodeList& nodes, bool use_index,
                            std::string_view key) {
  return read_node_rect_in(runtime, nodes, use_index ? &runtime.tree.key_index : nullptr, key);
}

// Overwrites the published answers in place without comparing them, so nothing here asks for a
// rebuild. The number of reads is passed along when deciding whether the index is used.
void refresh_layout_reads(WindowRuntimeCore& runtime) {
  if (runtime.reads.read_answers.empty()) return;
  const bool use_index =
      key_index_prepare(runtime.tree.key_index, runtime.tree.nodes, runtime.tree.tree_generation,
                        runtime.reads.read_answers.size());
  for (auto& [key, answer] : runtime.reads.read_answers) {
    answer = read_node_rect(runtime, runtime.tree.nodes, use_index, key);
  }
}

namespace {

// The resolve of the settle loop: with `final` the fresh answers are
// published even when none changed.
bool resolve_reads(WindowRuntimeCore& runtime, const CommitInput& input, bool final) {
  // The built tree is not yet the window's: many reads of it go through an
  // index of its own, few scan it.
  const KeyIndex* index = nullptr;
  if (input.keyed_entries.size() > 8) {
    KeyIndex& built = runtime.tree.commit_scratch.built_tree_index;
    rebuild_key_index(built, input.nodes);
    index = &built;
  }
  thread_local std::vector<LayoutAnswer> fresh;
  fresh.clear();
  bool changed = false;
  for (const KeyedEntry& entry : input.keyed_entries) {
    fresh.push_back(read_node_rect_in(runtime, input.nodes, index, entry.key));
    // After the first change the comparisons stop, but the loop goes on: the publishing step below
    // pairs fresh with the keyed entries by position and needs an answer for each.
    if (changed) continue;
    const auto it = runtime.reads.read_answers.find(entry.key);
    // A key without a published answer counts as changed, so a first read leads to a rebuild if
    // the limit allows one.
    changed = it == runtime.reads.read_answers.end() ||
              layout_read_changed(entry, it->second, fresh.back());
  }
  // Unchanged answers stay as published, so that drifts below half a point
  // add up against what the view saw instead of creeping past unnoticed.
  if (!changed && !final) return false;
  for (size_t i = 0; i < fresh.size(); ++i) {
    runtime.reads.read_answers.insert_or_assign(input.keyed_entries[i].key, fresh[i]);
  }
  return changed;
}

}  // namespace

bool resolve_layout_reads(WindowRuntimeCore& runtime, const CommitInput& input) {
  return resolve_reads(runtime, input, false);
}

// Gives the built nodes back to the runtime before building again. Row reuse is switched off and
// the mounted rows are cleared first, so that the new build does not rely on rows of the input
// given up here.
CommitInput rebuild_commit_input(WindowRuntimeCore& runtime, CommitInput input, ViewRef view) {
  commit_swap_nodes(runtime, std::move(input));
  runtime.scroll.reuse_rows = false;
  for (auto& [path, list] : runtime.scroll.virtual_lists) list.mounted_rows.clear();
  return build_commit_input(runtime, view, EditedTextLayouts::release);
}

CommitInput settle_layout_reads(WindowRuntimeCore& runtime, CommitInput input, ViewRef view) {
  return settle_layout_reads_by(runtime, std::move(input), [&](CommitInput built) {
    return rebuild_commit_input(runtime, std::move(built), view);
  });
}

CommitInput settle_layout_reads_by(WindowRuntimeCore& runtime, CommitInput input,
                                   const std::function<CommitInput(CommitInput)>& rebuild) {
  // The last answer is not acted on: it is published as it is.
  for (int rebuilds = 0;
       resolve_reads(runtime, input, rebuilds == kMaxReadRebuilds) && rebuilds < kMaxReadRebuilds;
       ++rebuilds) {
    input = rebuild(std::move(input));
  }
  // Answers whose key the final input no longer reads are dropped. If such a key comes back later,
  // it counts as new.
  std::erase_if(runtime.reads.read_answers, [&](const auto& answer) {
    for (const KeyedEntry& entry : input.keyed_entries) {
      if (entry.key == answer.first) return false;
    }
    return true;
  });
  return input;
}

bool node_has_layout_callback(const RetainedNode& node, LayoutCallbackKind kind) {
  if (!node.props) return false;
  return kind == LayoutCallbackKind::window ? static_cast<bool>(node.props->on_rect)
                                            : static_cast<bool>(node.props->on_offset_rect);
}

// With quiet set, the current rectangles are recorded as the new baseline and nothing is queued.
// Otherwise a node without a previous report, or with a value more than half a unit off, gets an
// input record; the result tells whether there was one.
bool layout_read_pass(WindowRuntimeCore& runtime, bool quiet, LayoutCallbackKind kind) {
  auto& reports = runtime.reads.layout_reports[static_cast<size_t>(kind)];
  thread_local std::unordered_map<NodeId, std::array<float, 4>> fresh;
  fresh.clear();
  bool queued = false;
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.taken || !node_has_layout_callback(node, kind) || is_in_exiting_subtree(runtime, i))
      continue;
    std::array<float, 4> r = node_view_rect(runtime, runtime.tree.nodes, i, true);
    if (kind == LayoutCallbackKind::screen) {
      r[0] += runtime.reads.screen_origin[0];
      r[1] += runtime.reads.screen_origin[1];
    }
    const auto old = reports.find(node.node_id);
    const bool moved = old == reports.end() || std::fabs(old->second[0] - r[0]) > 0.5f ||
                       std::fabs(old->second[1] - r[1]) > 0.5f ||
                       std::fabs(old->second[2] - r[2]) > 0.5f ||
                       std::fabs(old->second[3] - r[3]) > 0.5f;
    if (quiet || moved) {
      fresh[node.node_id] = r;
    } else {
      // Keeps the rectangle last reported rather than the current one, so small steps add up: from
      // 10, a move to 10.3 stays silent and the next to 10.6 is reported.
      fresh[node.node_id] = old->second;
    }
    if (quiet || !moved) continue;
    const WindowRect rect{r[0], r[1], r[2], r[3]};
    if (kind == LayoutCallbackKind::window) {
      push_input_record(runtime.pending_input, input::ElementRect{node.path, rect});
    } else {
      push_input_record(runtime.pending_input, input::ElementOffsetRect{node.path, rect});
    }
    queued = true;
  }
  // Replacing the whole map also drops nodes that were not visited this time, so one that returns
  // is reported as new.
  std::swap(reports, fresh);
  return queued;
}

// Returns whether reports were queued. Only the screen kind is run, because the origin does not
// enter window rectangles.
bool set_window_origin(WindowRuntimeCore& runtime, float x, float y) {
  if (runtime.reads.screen_origin[0] == x && runtime.reads.screen_origin[1] == y) return false;
  runtime.reads.screen_origin = {x, y};
  runtime.frame.read_streak = 0;
  return layout_read_pass(runtime, false, LayoutCallbackKind::screen);
}

}  // namespace oskel
