/*
 * Walks the retained nodes and reports, for each one alive in the motion scene, what it shows and
 * how it behaves at the moment given. next() moves the cursor and describe() gathers one element
 * from the tree, the last paint, the scene and the focus, scroll and motion state. Painted
 * geometry is used when it belongs to the current tree; otherwise the scene or the layout stands
 * in. The runtime is only read.
 */
#include "oskel-runtime/element_descriptions.h"

#include <algorithm>
#include <cmath>

#include "input/fields/caret.h"
#include "motion/row_motion.h"
#include "oskel-motion/props.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/layout_pass.h"
#include "oskel-runtime/paint_color.h"
#include "oskel-runtime/turn.h"
#include "oskel/edit_binding.h"
#include "selection/text_selection.h"

namespace oskel {

namespace {

// One source saying so is enough. describe() then leaves out both the text and the selected part
// of it.
bool is_secure(const RetainedNode& node) {
  return (node.text && node.text->secure) || (node.edit && node.edit->secure) ||
         (node.edit_binding && node.edit_binding->snapshot.secure);
}

bool in_scene(const MotionWorld& motion, NodeId id) {
  const auto index = scene_node_index(motion, id);
  return index && motion.scene.nodes[*index].alive;
}

// Turns left, top, right and bottom edges into a position and a size: {10, 20, 110, 50} becomes
// {10, 20, 100, 30}.
std::array<float, 4> xywh(const std::array<float, 4>& r) {
  return {r[0], r[1], r[2] - r[0], r[3] - r[1]};
}

// One step up for the walks that follow an anchored node to its target.
std::optional<uint32_t> up(const NodeList& nodes, uint32_t index) {
  // An anchor whose target is not found falls through to the parent, so the walk goes on.
  const NodeRare& rare = nodes[index].rare_or_empty();
  if (rare.anchor && rare.anchor->anchor_key)
    if (const auto target = anchor_target(nodes, index, *rare.anchor->anchor_key)) return target;
  return nodes[index].parent;
}

// The offsets of the scroll viewports the node lies in, in points: the walk
// up takes an anchored node to its target, whose viewports move it.
std::array<float, 2> enclosing_scroll(const WindowRuntimeCore& runtime, uint32_t index) {
  const NodeList& nodes = runtime.tree.nodes;
  std::array<float, 2> sum{};
  // The walk starts one step above the node: a viewport's own offset moves its content, not
  // itself.
  for (std::optional<uint32_t> at = up(nodes, index); at; at = up(nodes, *at)) {
    const NodeRare& rare = nodes[*at].rare_or_empty();
    if (rare.scroll_mode == ScrollMode::none) continue;
    const auto found = runtime.scroll.viewports.find(nodes[*at].node_id);
    if (found == runtime.scroll.viewports.end()) continue;
    // An axis the viewport does not scroll adds nothing. A vertical viewport at y 120 inside a
    // horizontal one at x 30 gives {30, 120}.
    if (rare.scroll_axes != ScrollAxes::vertical) sum[0] += static_cast<float>(found->second.x);
    if (rare.scroll_axes != ScrollAxes::horizontal) sum[1] += static_cast<float>(found->second.y);
  }
  return sum;
}

// Any of the node's property tracks runs, or it travels.
bool tracks_running(const MotionWorld& motion, NodeId id) {
  if (node_has_live_tracks(motion.store, id)) return true;
  const auto index = scene_node_index(motion, id);
  return index && motion.scene.nodes[*index].travelling != 0;
}

bool scroll_animating(const WindowRuntimeCore& runtime, NodeId id) {
  const auto found = runtime.scroll.viewports.find(id);
  if (found == runtime.scroll.viewports.end()) return false;
  const ViewportScroll& v = found->second;
  return v.spring_x_running || v.spring_y_running || v.recently_moved || v.stack_moving;
}

bool rows_moving(const WindowRuntimeCore& runtime, NodeId id) {
  const RowMotionState& rows = runtime.moves.row_motion;
  if (const auto row = rows.rows.find(id); row != rows.rows.end() && row_motion_moving(row->second))
    return true;
  const auto stack = rows.stacks.find(id);
  return stack != rows.stacks.end() && stack->second.moving;
}

// Gives nothing for a node without a loop. A sequence runs once from 0 to 1: with origin 10 and
// period 4, time 11 gives 0.25, and the clamp holds it at 0 before the origin and at 1 after the
// end. It is handled before the motion switch, which sets only the repeating loops to 0.
std::optional<double> loop_progress(const WindowRuntimeCore& runtime, NodeId id, double now) {
  const auto found = runtime.moves.loops.find(id);
  if (found == runtime.moves.loops.end()) return std::nullopt;
  const LoopTrack& loop = found->second;
  const bool one_shot = std::holds_alternative<Sequence>(loop.spec.variant);
  if (one_shot) {
    if (loop.finished) return 1.0;
    return std::clamp((now - loop.origin) / loop.spec.period, 0.0, 1.0);
  }
  if (runtime.moves.motion_off) return 0.0;
  return loop_phase_at(loop, now);
}

}  // namespace

ElementDescriptions::ElementDescriptions(const WindowRuntimeCore& runtime,
                                         const MotionWorld& motion,
                                         std::span<const SelectedRange> selected, double now)
    : m_runtime(runtime), m_motion(motion), m_selected(selected), m_now(now) {}

std::optional<ElementDescription> ElementDescriptions::next() {
  const NodeList& nodes = m_runtime.tree.nodes;
  // An empty scene ends the walk without moving the cursor, so a later call can still begin at the
  // first node.
  if (m_motion.scene.nodes.empty()) return std::nullopt;
  while (m_at < nodes.size()) {
    // Advanced before the test, so a skipped node is not met again and the next call resumes
    // behind the one returned.
    const uint32_t index = m_at++;
    if (in_scene(m_motion, nodes[index].node_id)) return describe(index);
  }
  return std::nullopt;
}

ElementDescription ElementDescriptions::describe(uint32_t index) const {
  const WindowRuntimeCore& runtime = m_runtime;
  const NodeList& nodes = runtime.tree.nodes;
  const RetainedNode& node = nodes[index];
  const NodeRare& rare = node.rare_or_empty();
  const PaintFrame& paint = runtime.paint;
  // The painted rectangles and clips are divided by this, so a scale of zero or less is replaced
  // by 1.
  const float scale = runtime.window.device_scale > 0 ? runtime.window.device_scale : 1.0f;
  // Paint arrays are indexed by node position. They describe this node only if the paint was made
  // from the same tree generation and reaches this index; otherwise the entry could be another
  // node's.
  const bool painted = paint.painted_generation == runtime.tree.tree_generation &&
                       index < paint.painted.size() && paint.painted[index] &&
                       index < paint.states.size() && index < paint.rects.size();
  ElementDescription d;
  d.node = index;
  d.parent = node.parent;
  d.path = node.path;
  d.key = node.key;
  d.label = rare.label;
  d.kind = std::string(node.kind);
  d.progress = loop_progress(runtime, node.node_id, m_now);

  const bool secure = is_secure(node);
  if (node.text) {
    if (!secure) d.text = node.text->text;
  } else if (!secure && node.kind == "text") {
    d.text = rare.label;
  }
  // A tooltip meant for overflow is told while the text is cut, as the
  // commit decided it.
  if (!rare.tooltip_on_overflow || (node.text && node.text->truncate && node.text_overflows))
    d.tooltip = rare.tooltip;
  if (node.text && node.text->selectable && !secure) {
    // Only the first range for this node is reported.
    for (const SelectedRange& range : m_selected)
      if (range.node == index) {
        d.selected = node_text_between(*node.text, range.start, range.end);
        break;
      }
  }

  d.rect = xywh(node.window_rect);
  // Painted rectangles are divided by the scale to get points: at scale 2, {20, 40, 200, 60}
  // becomes {10, 20, 100, 30}. Without a paint the scene's composed rectangle is next, and the
  // laid-out one is the last resort.
  if (painted) {
    const Vec4& r = paint.rects[index];
    d.frame = {r.x / scale, r.y / scale, r.z / scale, r.w / scale};
  } else if (const auto at = scene_node_index(m_motion, node.node_id);
             at && m_motion.scene.nodes[*at].composed) {
    d.frame = m_motion.scene.nodes[*at].composed->rect;
  } else {
    d.frame = d.rect;
  }
  const bool flying =
      std::any_of(runtime.moves.text_flights.begin(), runtime.moves.text_flights.end(),
                  [&](const TextFlight& f) { return f.node == node.node_id; });
  // A text in flight is drawn above the rest of the paint, so its node's clip does not apply; an
  // unpainted node has no clip to ask for.
  Vec4 clip = kUnboundedClip;
  if (!flying && painted) {
    clip = node_turn_clip(index, paint.states, paint.turns);
    clip = {clip.x / scale, clip.y / scale, clip.z / scale, clip.w / scale};
  }
  const auto& f = d.frame;
  // The frame is a position and a size, the clip is four edges. A frame at x 10 with width 100
  // under a clip from 50 to 80 shows x 50, width 30. A frame wholly outside gets size 0, not a
  // negative one.
  const float x0 = std::max(f[0], clip.x), y0 = std::max(f[1], clip.y);
  const float x1 = std::min(f[0] + f[2], clip.z), y1 = std::min(f[1] + f[3], clip.w);
  d.visible = {x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f)};
  d.scroll = enclosing_scroll(runtime, index);

  // The scene answers in rectangle form already.
  if (const auto frame = scene_prop_current(m_motion, node.node_id, prop::kFrame))
    d.animated_rect = *frame;
  else
    d.animated_rect = d.rect;
  const ElementExtras* extras = node.appearance.extras ? &*node.appearance.extras : nullptr;
  if (node.text || (extras && extras->icon)) {
    // Text colour goes before the icon tint when a node has both.
    const Color base = linear_color(node.text ? node.text->color : extras->icon_tint);
    const Rgba ink = animated_color_or(m_motion, node.node_id, prop::kContentColor,
                                       {base.r, base.g, base.b, base.a});
    d.ink_present = true;
    d.ink = {ink[0], ink[1], ink[2], ink[3]};
  }
  d.caret = caret_rect(runtime, nodes, index);
  // The painted opacity is the one seen on screen; before a paint only the node's own value is at
  // hand.
  d.opacity = painted ? paint.states[index].seen_opacity : node.appearance.opacity;

  const bool asks_focus =
      (node.callbacks && node.callbacks->focus_flags.focusable) || node.edit || node.edit_binding;
  // Wanting focus is not enough: the node must also be able to take it at present.
  d.focusable = asks_focus && node_can_focus(runtime, index);
  d.focused = runtime.focus.focused_path == node.path;
  d.focus_ring_shown = d.focused && runtime.focus.focus_visible;
  d.exiting = is_in_exiting_subtree(runtime, index);
  const std::vector<uint8_t>& scope = runtime.focus.modal_scope_mask;
  // While a modal scope is set, a node the mask does not mark is outside it, and so is one past
  // the mask's end.
  const bool outside_modal =
      runtime.focus.modal_scope_start && (index >= scope.size() || scope[index] == 0);
  d.inert = node.inert != 0 || outside_modal || d.exiting;
  // Begins at the node itself and climbs the way enclosing_scroll does, through anchor targets, so
  // an element counts as moving when something that carries it moves. The first hit ends the walk.
  for (std::optional<uint32_t> at = index; at && !d.moving; at = up(nodes, *at)) {
    const NodeId id = nodes[*at].node_id;
    d.moving =
        tracks_running(m_motion, id) || scroll_animating(runtime, id) || rows_moving(runtime, id);
  }
  const auto reveal = runtime.moves.word_reveals.find(node.node_id);
  // A reveal record may remain after its last word; only pending words count.
  d.revealing = reveal != runtime.moves.word_reveals.end() && !reveal->second.pending.empty();
  return d;
}

ElementDescriptions describe_elements(const WindowRuntimeCore& runtime, const MotionWorld& motion,
                                      std::span<const SelectedRange> selected, double now) {
  return ElementDescriptions(runtime, motion, selected, now);
}

}  // namespace oskel
