#include "motion/row_motion.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "commit/element_path.h"
#include "motion/fold_hold.h"
#include "oskel-motion/stop.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/turn.h"
#include "oskel-runtime/virtual_list.h"
#include "scroll/growth_rows.h"

namespace oskel {
namespace {

constexpr float kSettled = 1.0f / 128.0f;
constexpr float kNoChange = 1e-4f;

// A jump: the row shows its extent at once, with nothing left to move.
void jump(RowMotion& row, float extent) {
  GrowthFollower& t = row.track;
  t.value = t.goal = extent;
  t.velocity = t.residue = t.elapsed = t.distance = t.total = 0;
  t.ramp_active = t.override_active = t.retarget_word = 0;
  t.min_duration = 0;
  row.fold_on = 0;
  row.fold_scale = 1;
}

// The track's approach line: while it approaches, what is left of its
// motion is `ramp_slope` × value + `ramp_intercept`, never below 0.
bool approaching(const GrowthFollower& t) {
  return (t.ramp_active & 1u) != 0;
}
float line_remaining(const GrowthFollower& t) {
  return approaching(t) ? std::max(t.ramp_slope * t.value + t.ramp_intercept, 0.0f) : 0.0f;
}

// The end (exclusive) of the subtree of node `index`.
uint32_t subtree_end(const NodeList& nodes, uint32_t index) {
  uint32_t end = index + 1;
  while (end < nodes.size() && nodes[end].parent && *nodes[end].parent >= index) ++end;
  return end;
}

ViewportScroll* viewport_scroll_of(WindowRuntimeCore& runtime, const std::string& path) {
  const auto id = runtime.tree.path_ids.find(path);
  if (id == runtime.tree.path_ids.end()) return nullptr;
  const auto at = runtime.scroll.viewports.find(id->second);
  return at == runtime.scroll.viewports.end() ? nullptr : &at->second;
}

// The nearest enclosing vertical scroll viewport of node `index`: the first
// ancestor that is a scroll viewport and does not scroll only sideways.
std::optional<uint32_t> vertical_viewport_of(const NodeList& nodes, uint32_t index) {
  for (std::optional<uint32_t> at = nodes[index].parent; at && *at < nodes.size();
       at = nodes[*at].parent) {
    const RetainedNode& node = nodes[*at];
    if (!node.rare) continue;
    if (node.rare->scroll_mode == ScrollMode::none) continue;
    if (node.rare->scroll_axes == ScrollAxes::horizontal) continue;
    return at;
  }
  return std::nullopt;
}

// The viewport each of the frame's reveals aims into: the nearest vertical
// viewport of the first node a reveal names (by path or key path, inside
// its scope); none when that node is the root or scrolls in no viewport.
// Resolved once per commit, so that each stack only compares paths.
void resolve_reveal_viewports(const NodeList& next, const WindowRequests& requests,
                              std::vector<std::optional<uint32_t>>& out) {
  out.assign(requests.reveals.size(), std::nullopt);
  for (size_t k = 0; k < requests.reveals.size(); ++k) {
    const RevealRequest& reveal = requests.reveals[k];
    const std::optional<std::string_view> scope =
        reveal.scope ? std::optional<std::string_view>(*reveal.scope) : std::nullopt;
    for (uint32_t i = 0; i < next.size(); ++i) {
      const RetainedNode& node = next[i];
      const std::optional<std::string_view> key =
          node.key ? std::optional<std::string_view>(*node.key) : std::nullopt;
      if (node.path != reveal.key && !key_path_matches(reveal.key, node.path, key)) continue;
      const bool in_scope = !node.parent || *node.parent >= next.size() ||
                            key_path_has_segment(next[*node.parent].path, scope);
      if (!in_scope) continue;
      if (node.parent) out[k] = vertical_viewport_of(next, i);
      break;
    }
  }
}

// The trim of a growing row whose last text reveals word by word: the
// subtree is searched from its last node back for a wrapping text.
float row_text_trim(const NodeList& next, uint32_t row, float scale) {
  const uint32_t end = subtree_end(next, row);
  for (uint32_t i = end; i-- > row;) {
    const RetainedNode& node = next[i];
    if (!node.text || !node.text->wrap || node.text->word_reveal_duration < 0) continue;
    if (!node.text_layout || node.text_layout->lines.empty()) return 0;
    const Line& last = node.text_layout->lines.back();
    const float content =
        (node.window_rect[2] - node.window_rect[0] - node.insets[0] - node.insets[2]) * scale;
    const float written = last.metrics.advance - last.metrics.trailing_whitespace;
    const float fill = std::clamp(written / std::max(content, 1.0f), 0.0f, 1.0f);
    return row_reveal_trim(fill, last.metrics.line_height / scale,
                           node.text_layout->lines.size() == 1);
  }
  return 0;
}

// Whether the last paint's per-node records are those of the list the
// commit starts from.
bool paint_records_valid(const WindowRuntimeCore& runtime) {
  const PaintFrame& paint = runtime.paint;
  const size_t n = runtime.tree.nodes.size();
  return paint.painted_generation == runtime.tree.tree_generation && paint.rects.size() == n &&
         paint.states.size() == n && paint.painted.size() == n;
}

struct StackTurn {
  WindowRuntimeCore& runtime;
  const NodeList& next;
  const WindowRequests& requests;
  bool instant;
  bool first;
  double now;
  float override_duration;
  uint64_t row_stamp;  // the stamp rows new to a list take in this commit
  bool paint_valid;    // the last paint's records index the previous list
  RowPassScratch& scratch;
  bool previous_filled = false;
};

// Where node `id` stood in the list the last paint was built from. The
// commit's own id map already indexes the new list, so the previous one is
// mapped once per commit, on the first question.
std::optional<uint32_t> previous_of(StackTurn& turn, NodeId id) {
  NodeIdMap& map = turn.runtime.moves.row_motion.previous_index;
  if (!turn.previous_filled) {
    map.clear();
    const NodeList& previous = turn.runtime.tree.nodes;
    for (uint32_t i = 0; i < previous.size(); ++i) map.insert_or_assign(previous[i].node_id, i);
    turn.previous_filled = true;
  }
  return map.find(id);
}

// Node `id` of the previous list where the last paint painted it.
std::optional<uint32_t> painted_previous(StackTurn& turn, NodeId id) {
  if (!turn.paint_valid) return std::nullopt;
  const auto at = previous_of(turn, id);
  if (!at || !turn.runtime.paint.painted[*at]) return std::nullopt;
  return at;
}

// Whether nobody could see node `id` of the previous list in the last
// paint: drawn nearly transparent, or neither it nor anything in it reached
// the window. Without paint records of that list nothing is hidden.
bool hidden_last_frame(StackTurn& turn, NodeId id) {
  const std::vector<uint8_t>& hidden = commit_hidden_mask(turn.runtime);
  if (hidden.empty()) return false;
  const auto at = previous_of(turn, id);
  return at && *at < hidden.size() && hidden[*at] != 0;
}

// Whether the last paint drew removed row `id` wholly above the top of the
// viewport at `viewport_path`: nobody saw it there.
bool painted_above_view(StackTurn& turn, NodeId id, std::string_view viewport_path) {
  const auto row = painted_previous(turn, id);
  const auto viewport_id = turn.runtime.tree.path_ids.find(viewport_path);
  if (!row || viewport_id == turn.runtime.tree.path_ids.end()) return false;
  const auto viewport = painted_previous(turn, viewport_id->second);
  if (!viewport) return false;
  const Vec4* rects = turn.runtime.paint.rects.data();
  return rects[*row].y + rects[*row].w <= rects[*viewport].y + 0.5f;
}

// The pixels per point of previous node `index` as the last paint drew it.
float painted_scale(const WindowRuntimeCore& runtime, uint32_t index) {
  const float device = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  return device * runtime.paint.states[index].zoom.scale;
}

// The extent at which a shrinking or growing row's bottom reaches the bottom
// of what shows, from where the last paint put it: motion past it would not
// be seen. Infinite when the row has no painted place.
float row_visible_limit(StackTurn& turn, NodeId id, float value) {
  constexpr float kNone = std::numeric_limits<float>::infinity();
  if (!(value > 0.5f)) return kNone;
  const auto at = painted_previous(turn, id);
  if (!at) return kNone;
  const WindowRuntimeCore& runtime = turn.runtime;
  const PaintFrame& paint = runtime.paint;
  const float scale = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  const Vec4& rect = paint.rects[*at];
  const float top = rect.y / scale;
  const float height = rect.w / scale;
  const float ratio = height / value;
  if (!(ratio > 0.01f)) return kNone;
  const Vec4 clip = node_turn_clip(runtime.tree.nodes[*at].parent, paint.states, paint.turns);
  const float bottom = std::min(clip.w / scale, runtime.window.viewport_size[1]);
  return value + (bottom - top - height) / ratio;
}

// The node of the new list at `path`, if any.
std::optional<uint32_t> next_index_of(const WindowRuntimeCore& runtime, std::string_view path) {
  const auto id = runtime.tree.path_ids.find(path);
  if (id == runtime.tree.path_ids.end()) return std::nullopt;
  return runtime.tree.id_to_index.find(id->second);
}

// How far (points) the viewports around previous node `index` had scrolled
// it when the last paint drew it: the most a fold can give up at once by
// moving them back.
float painted_offset(const WindowRuntimeCore& runtime, uint32_t index) {
  const float device = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  const float scrolled = runtime.paint.states[index].scroll[1] / device;
  return std::isfinite(scrolled) ? std::max(scrolled, 0.0f) : 0.0f;
}

// The sticky entry a fold of row `r` to `extent` covers: the first whose
// key names a later node of the row's subtree that reaches the new extent
// and that the last paint showed.
std::optional<FoldAnchor> fold_anchor_of(StackTurn& turn, uint32_t r, uint32_t end, float extent) {
  const StickyEntries& sticky = turn.runtime.scroll.sticky;
  if (!turn.paint_valid || sticky.empty()) return std::nullopt;
  const RetainedNode& row = turn.next[r];
  for (const StickyEntry& entry : sticky.entries()) {
    if (!entry.key || entry.key->size() <= row.path.size() || !entry.key->starts_with(row.path) ||
        (*entry.key)[row.path.size()] != '/') {
      continue;
    }
    const auto k = next_index_of(turn.runtime, *entry.key);
    if (!k || *k <= r || *k >= end) continue;
    if (turn.next[*k].window_rect[3] - row.window_rect[1] < extent - 0.5f) continue;
    const auto painted = painted_previous(turn, turn.next[*k].node_id);
    if (!painted) continue;
    return FoldAnchor{entry, painted_offset(turn.runtime, *painted)};
  }
  return std::nullopt;
}

// Whether a row's key joined the list in this commit: a row that only
// entered the realised window shows at its extent.
bool new_to_list(const VirtualListState& list, const RetainedNode& row, const StackTurn& turn) {
  if (!row.key) return false;
  const auto entry = list.row_map.find(*row.key);
  return entry != list.row_map.end() && entry->second.index < list.stamps.size() &&
         list.stamps[entry->second.index] >= turn.row_stamp;
}

// A row that grows along its approach line while its viewport is pinned or
// its fold was scaled: the content below it is held where it was painted,
// and the row grows at once only by what lies above the viewport's top
// (nobody sees that) and what its line does not cover.
void hold_growing_row(StackTurn& turn, uint32_t v, const std::optional<uint32_t>& viewport,
                      uint32_t r, uint8_t fold_on) {
  WindowRuntimeCore& runtime = turn.runtime;
  const NodeList& next = turn.next;
  if (!next[v].parent || !viewport) return;
  const RetainedNode& p = next[*viewport];
  const auto scroll = runtime.scroll.viewports.find(p.node_id);
  const bool pinned = scroll != runtime.scroll.viewports.end() && scroll->second.pinned_to_end;
  if (!pinned && !fold_on) return;
  const uint32_t end = subtree_end(next, r);
  StickyEntries& sticky = runtime.scroll.sticky;
  sticky.keep_if([&](const StickyEntry& e) {
    if (e.viewport != p.path) return true;
    const auto at = next_index_of(runtime, e.node);
    return !(at && *at < end);
  });
  const std::optional<uint32_t> p_previous =
      turn.paint_valid ? previous_of(turn, p.node_id) : std::nullopt;
  if (!pinned && p_previous && end < next.size() && next[end].path.starts_with(p.path)) {
    if (const auto n_previous = previous_of(turn, next[end].node_id)) {
      const Vec4* rects = runtime.paint.rects.data();
      sticky.keep_if([&](const StickyEntry& e) { return e.viewport != p.path; });
      sticky.add(StickyEntry{next[end].path, p.path, std::nullopt, std::nullopt,
                             rects[*n_previous].y - rects[*p_previous].y});
    }
  }
  float below_top = 0;
  const auto r_painted = painted_previous(turn, next[r].node_id);
  const auto p_painted = painted_previous(turn, p.node_id);
  if (r_painted && p_painted) {
    const float scale = painted_scale(runtime, *p_painted);
    const Vec4* rects = runtime.paint.rects.data();
    if (scale > 1e-4f)
      below_top = std::max((rects[*r_painted].y - rects[*p_painted].y) / scale, 0.0f);
  }
  const auto row = runtime.moves.row_motion.rows.find(next[r].node_id);
  if (row == runtime.moves.row_motion.rows.end()) return;
  GrowthFollower& t = row->second.track;
  const float value = t.value;
  const float goal = t.goal;
  const float rem = line_remaining(t);
  const float reach =
      std::min(value + std::max(below_top + std::max(goal - value - rem, 0.0f), 0.0f), goal);
  const float grow = reach - value;
  float slope = 0;
  float origin = goal - reach;
  if (grow > 1.0f / 64.0f) {
    slope = (goal - reach - rem) / grow;
    origin = rem - value * slope;
  }
  t.ramp_active |= 1u;
  t.ramp_slope = slope;
  t.ramp_intercept = origin;
  // The growth up to `reach` shows at once; the rest follows the line.
  t.value = reach;
  t.distance = grow;
}

void stack_pass(StackTurn& turn, uint32_t v, const VirtualListState& list) {
  WindowRuntimeCore& runtime = turn.runtime;
  RowMotionState& motion = runtime.moves.row_motion;
  const NodeList& next = turn.next;
  const RetainedNode& stack = next[v];
  const bool reset = turn.requests.reset;
  const bool motion_off = runtime.moves.motion_off != 0;
  const bool no_anim = turn.instant || stack.no_animation;

  // A reveal still under way into the list counts as long as it is pending,
  // like a scroll by offset asked for in this commit.
  const WindowScroll& window_scroll = runtime.scroll;
  const bool request_hit =
      std::any_of(window_scroll.key_requests.begin(), window_scroll.key_requests.end(),
                  [&](const ScrollToKeyRequest& r) { return r.viewport == list.viewport_path; }) ||
      std::any_of(window_scroll.requests.begin(), window_scroll.requests.end(),
                  [&](const ScrollRequest& r) { return r.viewport == list.viewport_path; });
  const std::vector<std::optional<uint32_t>>& reveal_viewports = turn.scratch.reveal_viewports;
  const bool reveal_hit = std::any_of(reveal_viewports.begin(), reveal_viewports.end(),
                                      [&](const std::optional<uint32_t>& at) {
                                        return at && next[*at].path == list.viewport_path;
                                      });
  // Rows of a list in an unpinned viewport jump: its anchor holds the view.
  // A reveal into the list takes the anchor's place: rows new to the motion
  // show at once, so the reveal lands where the layout put its row. Sticky
  // content of the viewport holds the view itself.
  const bool sticky_held =
      std::any_of(runtime.scroll.sticky.entries().begin(), runtime.scroll.sticky.entries().end(),
                  [&](const StickyEntry& e) { return e.viewport == list.viewport_path; });
  const ViewportScroll* scroll =
      sticky_held ? nullptr : viewport_scroll_of(runtime, list.viewport_path);
  const bool unpinned = scroll && !scroll->pinned_to_end;
  bool anchor_mode = unpinned && !reveal_hit;
  const bool target_mode = unpinned && reveal_hit;

  // The stack's rows, by position: the row positions double as the set of
  // current rows.
  RowPassScratch& scratch = turn.scratch;
  std::vector<uint32_t>& rows = scratch.rows;
  NodeIdMap& current = scratch.row_positions;
  rows.clear();
  current.clear();
  for (uint32_t c = v + 1; c < next.size(); ++c) {
    const auto parent = next[c].parent;
    if (!parent || *parent < v) break;
    if (*parent != v) continue;
    current.insert_or_assign(next[c].node_id, static_cast<uint32_t>(rows.size()));
    rows.push_back(c);
  }

  // The state's map entry goes back as it came out, so that its storage is
  // kept too.
  StackMotion state;
  bool animate = false;
  auto entry = motion.stacks.extract(stack.node_id);
  if (entry) {
    state = std::move(entry.mapped());
    animate = !reset;
  }
  const bool fresh = !animate;

  // Merge: current rows in their new order, removed rows that still show
  // next to the rows they were next to. The order is built in the buffer
  // the stack's order before last left behind.
  const bool drop_all = (list.rows_changed && !list.rows_overlap) || fresh || no_anim;
  std::vector<NodeId> previous_order = std::move(state.order);
  std::vector<NodeId> merged = std::move(scratch.order);
  merged.clear();
  NodeIdMap& in_merged = scratch.in_order;
  in_merged.clear();
  const auto add_merged = [&](NodeId id) {
    if (in_merged.contains(id)) return;
    in_merged.insert_or_assign(id, 0);
    merged.push_back(id);
  };
  size_t cursor = 0;
  const auto append_until = [&](size_t end) {
    for (; cursor < end; ++cursor) add_merged(next[rows[cursor]].node_id);
  };
  for (const NodeId id : previous_order) {
    if (const auto at = current.find(id)) {
      if (*at >= cursor) append_until(size_t{*at} + 1);
      continue;
    }
    // A removed row folds away where it was, unless nobody saw it (a row
    // that only left its list's window lost its motion at the commit's start).
    // A row that the viewport's anchor takes out above the top goes at
    // once: the anchor has already moved the offset by all of it, so a fold
    // there would push what the user reads down and slide it back.
    const auto row = motion.rows.find(id);
    if (row != motion.rows.end() && row->second.track.value > 0.01f && !drop_all &&
        !hidden_last_frame(turn, id) &&
        !(anchor_mode && painted_above_view(turn, id, list.viewport_path))) {
      if (!state.exit_deadlines.contains(id)) {
        state.exit_deadlines.emplace(id, turn.now + kRowFoldDelay);
        row->second.fold_start = row->second.track.value;
        row->second.track.min_duration = 0;
        // Held to what shows where it was painted last, not where the
        // commit that last laid it out saw it: the list may have scrolled
        // since, and a row then below the window would fold at once.
        if (row->second.track.moves_by(FollowerSpring::own)) {
          row->second.limit = row_visible_limit(turn, id, row->second.track.value);
          row->second.track.limited = std::isfinite(row->second.limit) ? 1 : 0;
          row->second.track.limit = row->second.limit;
        }
        scalar_spring_retarget(row->second.track, 0);
        add_fold_hold(motion.fold_holds, id, stack.node_id, row->second.fold_start, turn.now);
      }
      add_merged(id);
    } else {
      if (row != motion.rows.end()) motion.rows.erase(row);
      runtime.scroll.fold_anchors.erase(id);
      state.exit_deadlines.erase(id);
      state.row_tops.erase(id);
    }
  }
  append_until(rows.size());

  // Window and width.
  if (request_hit) {
    for (const uint32_t r : rows) {
      const auto row = motion.rows.find(next[r].node_id);
      if ((row != motion.rows.end() && row_motion_moving(row->second)) ||
          state.deferred.contains(next[r].node_id)) {
        anchor_mode = false;
        break;
      }
    }
  }
  const std::array<float, 2> window{runtime.window.viewport_size[0],
                                    runtime.window.viewport_size[1]};
  const bool steady = !((animate && window != state.window_size) || no_anim);
  state.window_size = window;
  const float width = stack.rect[2];
  if (!(anchor_mode || fresh || turn.first || reset || motion_off)) {
    if (std::fabs(width - state.stack_width) > 0.25f) {
      state.settle_until = {turn.now + 0.12, turn.now + 0.4};
    }
    std::erase_if(state.deferred, [&](const auto& d) { return !current.contains(d.first); });
  } else {
    state.settle_until = {0, 0};
    state.deferred.clear();
  }
  state.stack_width = width;

  // Geometry.
  state.gap = list.gap;
  const float top = stack.window_rect[1];
  if (!rows.empty()) {
    state.lead = next[rows.front()].window_rect[1] - top;
    state.trail = stack.window_rect[3] - next[rows.back()].window_rect[3];
  } else {
    state.trail = stack.window_rect[3] - top - state.lead;
  }

  const float override_duration = turn.override_duration;
  // Rows whose fold hides content above the viewport (id, the drop their
  // visible limit caused), the extent their folds gave up at once, and rows
  // that grow while on an approach line (index, their fold_on).
  std::vector<std::pair<NodeId, float>>& folds = scratch.folds;
  folds.clear();
  float fold_total = 0;
  std::vector<std::pair<uint32_t, uint8_t>>& growing = scratch.growing;
  growing.clear();
  for (const uint32_t r : rows) {
    const RetainedNode& node = next[r];
    const NodeId id = node.node_id;
    float extent = node.window_rect[3] - node.window_rect[1];
    state.exit_deadlines.erase(id);
    state.row_tops[id] = node.window_rect[1] - top;

    const auto found = motion.rows.find(id);
    const bool busy =
        request_hit && ((found != motion.rows.end() && row_motion_moving(found->second)) ||
                        state.deferred.contains(id));
    const bool jumps_now = (anchor_mode && !busy) || (target_mode && found == motion.rows.end());

    if (animate && node.grow_only && !motion_off && !turn.first && !reset && !jumps_now) {
      extent = std::max(extent - row_text_trim(next, r, runtime.window.device_scale), 0.0f);
    }

    // Only a row with a transition of its own is held to what shows and
    // folds over sticky content: without one it follows its stack.
    const std::optional<SpringSpec>& own = node.rare_or_empty().own_transition;
    const float visible_limit = own && found != motion.rows.end()
                                    ? row_visible_limit(turn, id, found->second.track.value)
                                    : std::numeric_limits<float>::infinity();
    const std::optional<FoldAnchor> anchor =
        own ? fold_anchor_of(turn, r, subtree_end(next, r), extent) : std::nullopt;
    RowMotion& row = found != motion.rows.end() ? found->second : motion.rows[id];
    if (found == motion.rows.end()) {
      const bool unfolds = !fresh && !no_anim && !node.no_appear && new_to_list(list, node, turn);
      jump(row, unfolds ? 0.0f : extent);
      if (unfolds && override_duration > 0) row.track.min_duration = 1.15f * override_duration;
    }
    row.grow_only = node.grow_only;
    row.fold_reveal = !node.grow_only && node.fold_reveal;
    row.was_grow_only |= node.grow_only;
    row.spring_duration = node.transition.duration;
    row.spring_bounce = node.transition.bounce;
    // A grow-only row follows its own rule; any other with a transition of
    // its own springs by it and is held to what shows.
    row.limit = std::numeric_limits<float>::infinity();
    if (!own) {
      row.track.mode = static_cast<uint32_t>(FollowerSpring::callers);
    } else if (!node.grow_only) {
      row.track.mode = static_cast<uint32_t>(FollowerSpring::own);
      row.track.own_duration = own->duration;
      row.track.own_bounce = own->bounce;
      row.limit = visible_limit;
    }
    row.track.limited = std::isfinite(row.limit) ? 1 : 0;
    row.track.limit = row.limit;

    const auto jump_row = [&] {
      jump(row, extent);
      state.deferred.erase(id);
      std::erase_if(state.row_holds, [&](const RowHold& h) { return h.row == id; });
    };
    if (node.grow_only || steady) {
      if (fresh || turn.first || reset || jumps_now || motion_off) {
        jump_row();
        continue;
      }
      // A grow-only row does not shrink below what it shows once the
      // settle window is over.
      if (node.grow_only && !runtime.tree.relayout && turn.now >= state.settle_until[1]) {
        extent = std::max(extent, std::min(row.track.value, row.track.goal));
      }
    } else if (fresh || turn.first || reset || std::fabs(extent - row.track.goal) > kNoChange ||
               motion_off || jumps_now) {
      jump_row();
      continue;
    }
    if (state.settle_until[0] > turn.now) {
      state.deferred[id] = extent;
      continue;
    }
    state.deferred.erase(id);
    GrowthFollower& track = row.track;
    if (std::fabs(extent - track.goal) > kNoChange) {
      track.min_duration = override_duration > 0 ? 1.15f * override_duration : 0.0f;
    }
    if (extent > track.goal + kNoChange && line_remaining(track) > 0) {
      growing.emplace_back(r, row.fold_on);
    }
    const float goal_before = track.goal;
    const float value_before = track.value;
    scalar_spring_retarget(track, extent);

    // Fold hold: what the fold covers above the viewport goes at once, and
    // the viewport moves up by as much, so nothing under the user moves.
    if (anchor && extent < goal_before - kNoChange && track.moves_by(FollowerSpring::own) &&
        track.value > track.goal + 0.01f) {
      folds.emplace_back(id, value_before - track.value);
      const float rem = line_remaining(track);
      const float held = track.value;
      const float d = std::max(std::min(anchor->painted_offset, track.value - track.goal), 0.0f);
      track.value -= d;
      track.distance = std::fabs(track.goal - track.value);
      // The row's growth follower shows the same extent, or the list would
      // still lay out the part the fold gave up.
      auto& followers = runtime.scroll.growth.followers;
      if (const auto f = followers.find(id); f != followers.end()) {
        f->second.value = std::max(f->second.value - d, track.value);
      }
      track.ramp_active |= 1u;
      track.ramp_intercept = rem + held;
      track.ramp_slope = -1;
      runtime.scroll.fold_anchors.insert_or_assign(id, *anchor);
      fold_total += d;
    }
  }

  const std::optional<uint32_t> viewport =
      stack.parent ? vertical_viewport_of(next, v) : std::nullopt;
  ViewportScroll* held_scroll = nullptr;
  if (viewport) {
    const auto at = runtime.scroll.viewports.find(next[*viewport].node_id);
    if (at != runtime.scroll.viewports.end()) held_scroll = &at->second;
  }
  if (fold_total > 0 && held_scroll) {
    held_scroll->y = std::max(held_scroll->y - fold_total, 0.0);
    held_scroll->y_max = std::max(held_scroll->y_max - fold_total, 0.0);
    if (held_scroll->goal_y) held_scroll->goal_y = std::max(*held_scroll->goal_y - fold_total, 0.0);
  }
  // Fold scale: folds the viewport has no room to take up play slower.
  if (!folds.empty() && held_scroll) {
    float amounts = 0;
    float shown = 0;
    for (const auto& [id, amount] : folds) {
      amounts += amount;
      if (const auto row = motion.rows.find(id); row != motion.rows.end()) {
        shown += row->second.track.value - row->second.track.goal;
      }
    }
    const float available = static_cast<float>(held_scroll->y_max - held_scroll->y) - amounts;
    if (shown > 1.0f && available < shown) {
      const float factor = 1.0f - std::max(available, 0.0f) / shown;
      for (const auto& [id, amount] : folds) {
        if (const auto row = motion.rows.find(id); row != motion.rows.end()) {
          row->second.fold_on = 1;
          row->second.fold_scale = factor;
        }
      }
    }
  }
  for (const auto& [r, fold_on] : growing) hold_growing_row(turn, v, viewport, r, fold_on);

  // A reveal of the list's end follows that end: a row that has just come
  // in at the end (the scene has no node for it yet) is what it now shows.
  const std::optional<uint32_t> follow_viewport =
      !rows.empty() && stack.parent && !scene_node_index(runtime.motion, next[rows.back()].node_id)
          ? vertical_viewport_of(next, v)
          : std::nullopt;
  if (follow_viewport) {
    for (ScrollToKeyRequest& request : runtime.scroll.key_requests) {
      if (request.viewport != next[*follow_viewport].path || !request.at_end) continue;
      request.target = next[rows.back()].path;
      request.scope.reset();
    }
  }

  // Flags.
  state.growing = !state.deferred.empty();
  state.moving = false;
  for (const NodeId id : merged) {
    const auto row = motion.rows.find(id);
    if (row == motion.rows.end()) continue;
    if (row->second.track.goal > row->second.track.value + kSettled) state.growing = true;
    if (row_motion_moving(row->second)) state.moving = true;
  }
  state.moving = state.moving || state.growing;
  std::erase_if(state.row_tops, [&](const auto& t) {
    return !current.contains(t.first) && !state.exit_deadlines.contains(t.first);
  });

  // Reorder offsets: how far each row that stayed moved in the order, by
  // the extents it and the rows around it show.
  state.reorder_offsets.clear();
  if (!(motion_off || fresh || no_anim || turn.requests.skip_motion) && previous_order != merged) {
    NodeIdMap& old_position = scratch.old_positions;
    old_position.clear();
    for (size_t i = 0; i < previous_order.size(); ++i)
      old_position.insert_or_assign(previous_order[i], static_cast<uint32_t>(i));
    std::vector<std::pair<uint32_t, NodeId>>& stayed = scratch.stayed;
    stayed.clear();
    for (const NodeId id : merged) {
      const auto old = old_position.find(id);
      if (old && motion.rows.contains(id)) stayed.emplace_back(*old, id);
    }
    std::vector<std::pair<uint32_t, NodeId>>& by_old = scratch.by_old;
    by_old.assign(stayed.begin(), stayed.end());
    std::sort(by_old.begin(), by_old.end());
    // Each stayed row's old top, found through its old position.
    std::vector<float>& old_y = scratch.old_tops;
    old_y.clear();
    old_position.clear();
    float y = 0;
    for (const auto& [position, id] : by_old) {
      old_position.insert_or_assign(id, static_cast<uint32_t>(old_y.size()));
      old_y.push_back(y);
      y += motion.rows.at(id).track.value + state.gap;
    }
    y = 0;
    for (const auto& [position, id] : stayed) {
      const auto old = old_position.find(id);
      if (!old) misuse_stop("no entry found for key");
      const float d = old_y[*old] - y;
      if (std::fabs(d) > 1.0f / 64.0f) state.reorder_offsets[id] = d;
      y += motion.rows.at(id).track.value + state.gap;
    }
  }
  state.order = std::move(merged);
  previous_order.clear();
  scratch.order = std::move(previous_order);
  if (entry) {
    entry.mapped() = std::move(state);
    motion.stacks.insert(std::move(entry));
  } else {
    motion.stacks.insert_or_assign(stack.node_id, std::move(state));
  }
}

// Where each row of a moving stack paints: rows follow one another by the
// extents they show; a folding row takes its share of the gap with it.
void place_rows(const RowMotionState& motion, StackMotion& state) {
  state.places.clear();
  if (!state.moving) return;
  float y = state.lead;
  for (const NodeId id : state.order) {
    const auto row = motion.rows.find(id);
    const auto top = state.row_tops.find(id);
    if (row == motion.rows.end() || top == state.row_tops.end()) continue;
    const float value = std::max(row->second.track.value, 0.0f);
    const bool folding = state.exit_deadlines.contains(id);
    const float share =
        folding && row->second.fold_start > 0 ? std::min(value / row->second.fold_start, 1.0f) : 1;
    const float shift = y - top->second;
    if (std::fabs(shift) > 1e-4f || std::fabs(value - row->second.track.goal) > 1e-4f || folding) {
      state.places[id] = RowPlace{shift, value};
    }
    y += value + state.gap * share;
  }
}

}  // namespace

bool row_motion_moving(const RowMotion& row) {
  const GrowthFollower& t = row.track;
  return std::fabs(t.value - t.goal) > kSettled || std::fabs(t.velocity) > 0.5f ||
         t.residue > 0.01f;
}

float row_reveal_trim(float fill, float line_height, bool single_line) {
  const float k = single_line ? 0.52f : 0.82f;
  const float trim = (1.0f - fill) * line_height * k;
  return std::round(trim * 64.0f) / 64.0f;
}

void apply_row_motion(WindowRuntimeCore& runtime, const NodeList& next,
                      const WindowRequests& requests, bool instant, bool first) {
  RowMotionState& motion = runtime.moves.row_motion;
  if (runtime.scroll.virtual_lists.empty() && motion.stacks.empty() && motion.rows.empty()) return;
  RowPassScratch& scratch = runtime.tree.commit_scratch.row_pass;
  StackTurn turn{runtime,
                 next,
                 requests,
                 instant,
                 first,
                 runtime.frame.frame_clock,
                 requests.transition_override ? requests.transition_override->first : 0.0f,
                 runtime.scroll.row_stamp,
                 paint_records_valid(runtime),
                 scratch,
                 false};
  scratch.reveal_viewports.clear();
  if (!requests.reveals.empty()) resolve_reveal_viewports(next, requests, scratch.reveal_viewports);
  NodeIdMap& live = scratch.live;
  live.clear();
  if (!runtime.scroll.virtual_lists.empty()) {
    for (uint32_t v = 0; v < next.size(); ++v) {
      const auto list = runtime.scroll.virtual_lists.find(next[v].path);
      if (list == runtime.scroll.virtual_lists.end()) continue;
      live.insert_or_assign(next[v].node_id, v);
      stack_pass(turn, v, list->second);
    }
  }
  // A stack that left the tree takes its rows' motion with it, so that
  // neither keeps the identities of nodes long gone.
  for (auto it = motion.stacks.begin(); it != motion.stacks.end();) {
    if (live.contains(it->first)) {
      ++it;
      continue;
    }
    for (const NodeId row : it->second.order) {
      motion.rows.erase(row);
      runtime.scroll.fold_anchors.erase(row);
    }
    it = motion.stacks.erase(it);
  }
  if (motion.stacks.empty()) {
    motion.rows.clear();
    runtime.scroll.fold_anchors.clear();
    motion.remainder = 0;
  }
  for (auto& [id, state] : motion.stacks) place_rows(motion, state);
}

bool step_row_motion(WindowRuntimeCore& runtime, float dt) {
  RowMotionState& motion = runtime.moves.row_motion;
  bool any = false;
  for (const auto& [id, state] : motion.stacks) any = any || state.moving;
  if (!any) {
    motion.remainder = 0;
    return false;
  }
  const uint32_t steps = growth_steps_for_frame(dt, motion.remainder);
  bool moving = false;
  for (auto& [id, state] : motion.stacks) {
    if (!state.moving) continue;
    // Extents held for a settle window go to their rows once it closes.
    if (!state.deferred.empty() && runtime.frame.frame_clock >= state.settle_until[0]) {
      for (const auto& [row, extent] : state.deferred) {
        if (const auto r = motion.rows.find(row); r != motion.rows.end()) {
          scalar_spring_retarget(r->second.track, extent);
        }
      }
      state.deferred.clear();
    }
    state.moving = !state.deferred.empty();
    state.growing = state.moving;
    for (const NodeId row_id : state.order) {
      const auto r = motion.rows.find(row_id);
      if (r == motion.rows.end()) continue;
      RowMotion& row = r->second;
      for (uint32_t i = 0; i < steps && row_motion_moving(row); ++i) {
        const float before = row.track.value;
        growth_follow_step(row.track, GrowthFollowConfig{}, false, row.spring_duration,
                           row.spring_bounce);
        if (row.fold_on && before > row.track.goal) {
          row.track.value = before + (row.track.value - before) * row.fold_scale;
        }
      }
      if (!row_motion_moving(row)) {
        // At rest on its goal: a row's own spring only nears it.
        row.track.value = row.track.goal;
        row.track.velocity = 0;
        row.fold_on = 0;
        row.fold_scale = 1;
      }
      row.track.total = 0;
      if (row.track.goal > row.track.value + kSettled) state.growing = true;
      if (row_motion_moving(row)) state.moving = true;
    }
    state.moving = state.moving || state.growing;
    moving = moving || state.moving;
    place_rows(motion, state);
  }
  return moving;
}

std::optional<RowPlace> row_paint_place(const WindowRuntimeCore& runtime, uint32_t index) {
  const RowMotionState& motion = runtime.moves.row_motion;
  if (motion.stacks.empty() || index >= runtime.tree.nodes.size()) return std::nullopt;
  const RetainedNode& node = runtime.tree.nodes[index];
  if (!node.parent) return std::nullopt;
  const auto stack = motion.stacks.find(runtime.tree.nodes[*node.parent].node_id);
  if (stack == motion.stacks.end() || stack->second.places.empty()) return std::nullopt;
  const auto place = stack->second.places.find(node.node_id);
  if (place == stack->second.places.end()) return std::nullopt;
  return place->second;
}

}  // namespace oskel
