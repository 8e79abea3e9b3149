/*
 * Moves viewports in answer to wheel and gesture input, either by adding momentum (route_wheel,
 * route_vertical_fling) or by changing the clamped offset at once (scroll_by_delta,
 * apply_wheel_scroll). host_wheel first turns platform steps into points and hands them to
 * route_scroll_sequence, which comes back through route_wheel or queues a record that may end in
 * apply_wheel_scroll. Both ways pick the viewport with scroll_candidate_at and keep its state in
 * the entry from viewport_scroll_entry. Positive deltas lead towards the start while offsets grow
 * towards the end, so deltas are subtracted or negated.
 */
#include "oskel-runtime/wheel_routing.h"

#include <cmath>
#include <string>

#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/scroll_motion.h"
#include "oskel-runtime/wheel_sequence.h"
#include "scroll/scroll_anchoring.h"
#include "scroll/scroll_growth.h"

namespace oskel {
namespace {

void trace_delta(WindowRuntimeCore& runtime, const char* name, float value) {
  trace_input_format(runtime.hub.trace, "{}{}", name, value);
}

// An empty mask means no modal limit; once there is a mask, an index past its end counts as out of
// scope.
bool in_scope(const WindowRuntimeCore& runtime, uint32_t index) {
  return runtime.focus.modal_scope_mask.empty() || (index < runtime.focus.modal_scope_mask.size() &&
                                                    runtime.focus.modal_scope_mask[index] != 0);
}

// A fling of `delta` points added to what is still to go when it goes the
// same way, replacing it otherwise.
void add_fling(float& velocity, bool& exact, float delta) {
  const float v = fling_for_distance(delta);
  // With 300 still to go, a new 200 makes 500, while a new -200 replaces it and turns the motion
  // round at once. A velocity not marked exact is replaced too, because it was not set from a
  // distance.
  const bool same_way = exact && velocity != 0 && std::signbit(velocity) == std::signbit(v);
  velocity = same_way ? velocity + v : v;
  exact = true;
}

// A held press whose own container scrolls under it clicks nothing when it
// ends, unless its element follows drags.
void cancel_press_scrolled_by(WindowRuntimeCore& runtime, uint32_t view) {
  PointerState& p = runtime.pointer;
  if (!p.capture) return;
  const NodeList& nodes = runtime.tree.nodes;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i].path != p.capture->key) continue;
    if (nodes[i].props && nodes[i].props->on_drag) return;
    // The test begins at the parent, so a press on the viewport element itself survives its own
    // scrolling.
    if (nodes[i].parent && is_ancestor_or_self(nodes, view, *nodes[i].parent)) {
      p.press_scrolled = true;
      p.pressed_inside = false;
      p.double_press_pending = false;
    }
    return;
  }
}

// What every scroll route does first: a hover held still while the content
// moved under it follows the pointer again, and a drag out not yet started
// goes without its picture, which the scroll would leave stale.
void begin_scroll_route(WindowRuntimeCore& runtime) {
  runtime.frame.needs_frame = true;
  if (runtime.moves.scene_busy) runtime.pointer.input_motion = true;
  runtime.pointer.hover_frozen = false;
  drop_drag_out_image(runtime.pointer);
}

// This looks at the whole tree and not at the pointer: one usable canvas with a scroll handler in
// scope is enough.
bool takes_two_axis_scroll(const WindowRuntimeCore& runtime) {
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.taken || node.inert || !in_scope(runtime, i)) continue;
    if (node.props && node.props->canvas && node.props->canvas->scroll) return true;
  }
  return false;
}

void recognize_scroll(WindowRuntimeCore& runtime, float x, float y, float dx, float dy) {
  ScrollEvent event;
  event.delta_x = dx;
  event.delta_y = dy;
  event.x = x;
  event.y = y;
  event.phase = GesturePhase::changed;
  event.modifiers = runtime.keys.modifiers;
  event.pixel_delta = 1;
  route_scroll_sequence(runtime, event);
}

}  // namespace

// Entries are keyed by node id, not by index. A new one takes its limits from the current layout
// before it is returned, so that the first step already has a range to be clamped to; content
// shorter than its viewport gets a range of 0. An existing entry comes back with its limits
// untouched.
ViewportScroll& viewport_scroll_entry(WindowRuntimeCore& runtime, uint32_t index) {
  const NodeId id = runtime.tree.nodes[index].node_id;
  auto [at, made] = runtime.scroll.viewports.try_emplace(id);
  ViewportScroll& s = at->second;
  if (made) {
    s.node = id;
    const RetainedNode& node = runtime.tree.nodes[index];
    if (is_vertical_viewport(node)) s.y_max = std::max(0.0, vertical_scroll_range(runtime, index));
    if (is_horizontal_viewport(node)) {
      s.x_max = std::max(0.0, horizontal_scroll_extent(runtime, index));
    }
    begin_frame_compensation(runtime, index, s);
  }
  return s;
}

std::optional<uint32_t> scroll_candidate_at(const WindowRuntimeCore& runtime, float x, float y,
                                            bool horizontal) {
  // Going from the last node to the first lets a nested viewport win over the one around it. How
  // far a viewport can still move is not asked, so an inner one at its end still takes the step.
  for (size_t k = runtime.tree.nodes.size(); k-- > 0;) {
    const auto index = static_cast<uint32_t>(k);
    const RetainedNode& node = runtime.tree.nodes[index];
    if (node.taken) continue;
    if (!(horizontal ? is_horizontal_viewport(node) : is_vertical_viewport(node))) continue;
    if (!node_excluded(runtime, index) && hit_test_node(runtime, index, x, y)) return index;
  }
  return std::nullopt;
}

void host_wheel(WindowRuntimeCore& runtime, float x, float y, const HostWheel& wheel) {
  // Steps that are not lines are device pixels: 120 at a scale of 2 become 60 points. A scale
  // below 1 counts as 1, which also keeps the division away from zero.
  const double unit =
      wheel.lines ? kWheelLinePoints : 1.0 / std::max(runtime.window.device_scale, 1.0f);
  double dx = wheel.dx * unit;
  double dy = wheel.dy * unit;
  // Shift turns a purely vertical step sideways; a step that already has a horizontal part keeps
  // both.
  if (wheel.shift && dy != 0 && dx == 0) std::swap(dx, dy);
  // This comes after the Shift swap, so Control and Shift together leave dy at 0 for a vertical
  // step, magnify_from_wheel answers false and the step scrolls sideways.
  if (wheel.ctrl && magnify_from_wheel(runtime, x, y, static_cast<float>(dy))) {
    runtime.frame.needs_frame = true;
    return;
  }
  ScrollEvent event;
  event.delta_x = static_cast<float>(dx);
  event.delta_y = static_cast<float>(dy);
  event.x = x;
  event.y = y;
  event.phase = wheel.phase;
  event.modifiers = runtime.keys.modifiers;
  // The step's own Shift and Control states override the tracked keys in the first two slots; the
  // other modifiers stay as tracked.
  event.modifiers[0] = wheel.shift ? 1 : 0;
  event.modifiers[1] = wheel.ctrl ? 1 : 0;
  event.pixel_delta = wheel.lines ? 0 : 1;
  route_scroll_sequence(runtime, event);
}

void route_wheel(WindowRuntimeCore& runtime, float x, float y, float dx, float dy) {
  // Ties go to the vertical axis: dx 5 with dy 5 flings vertically and drops dx, while dx 6 with
  // dy 5 goes sideways if a horizontal viewport lies under the point.
  if (dx == 0 || std::fabs(dy) >= std::fabs(dx)) {
    route_vertical_fling(runtime, x, y, dy);
    return;
  }
  const std::optional<uint32_t> across = scroll_candidate_at(runtime, x, y, true);
  if (!across) {
    route_vertical_fling(runtime, x, y, dy);
    return;
  }
  begin_scroll_route(runtime);
  ViewportScroll& s = viewport_scroll_entry(runtime, *across);
  add_fling(s.momentum_x, s.exact_x, -dx);
  s.spring_x_running = false;
  trace_delta(runtime, "fling-x ", dx);
  cancel_press_scrolled_by(runtime, *across);
}

void route_vertical_fling(WindowRuntimeCore& runtime, float x, float y, float dy) {
  begin_scroll_route(runtime);
  // The person scrolls: anchors and reveals would pull the content back.
  clear_scroll_requests(runtime);
  const std::optional<uint32_t> view = scroll_candidate_at(runtime, x, y, false);
  if (!view) return;
  ViewportScroll& s = viewport_scroll_entry(runtime, *view);
  // A step without vertical movement leaves momentum, spring and goal alone, yet still lets go of
  // the end below.
  if (dy != 0) {
    add_fling(s.momentum_y, s.exact_y, -dy);
    s.spring_y_running = false;
    s.goal_y.reset();
  }
  s.pinned_to_end = false;
  trace_delta(runtime, "fling ", dy);
  if (dy != 0) cancel_press_scrolled_by(runtime, *view);
}

// A step with a horizontal part goes through the sequence logic, where canvases can be offered it.
// A purely vertical one moves the offset directly, unless some canvas in scope takes scrolls.
void route_gesture_input(WindowRuntimeCore& runtime, float x, float y, float dx, float dy) {
  if (dx != 0) {
    recognize_scroll(runtime, x, y, dx, dy);
    return;
  }
  // Where an element takes two-axis scrolling, vertical steps are offered to
  // it first as well.
  if (takes_two_axis_scroll(runtime)) {
    if (dy != 0) recognize_scroll(runtime, x, y, 0, dy);
    return;
  }
  scroll_by_delta(runtime, x, y, dy);
}

void scroll_by_delta(WindowRuntimeCore& runtime, float x, float y, float dy) {
  begin_scroll_route(runtime);
  // The person scrolls: anchors and reveals would pull the content back.
  clear_scroll_requests(runtime);
  const std::optional<uint32_t> view = scroll_candidate_at(runtime, x, y, false);
  if (!view) return;
  const bool pin_mode = runtime.tree.nodes[*view].rare_or_empty().scroll_mode == ScrollMode::pinned;
  ViewportScroll& s = viewport_scroll_entry(runtime, *view);
  const double before = s.y;
  // With y 30, a dy of 50 gives -20 and is clamped to 0; with y 480 and y_max 500, a dy of -40
  // stops at 500.
  const double next = std::min(std::max(s.y - double{dy}, 0.0), s.y_max);
  s.y = next;
  s.stop_y();
  s.offset_changed = true;
  // Pinning is worked out again from the new offset, so a pinned viewport lets go when scrolled
  // away and pins again on reaching its end.
  s.pinned_to_end = pin_mode && at_end(next, s.y_max);
  trace_delta(runtime, "wheel ", dy);
  // At a limit nothing moved under the pointer, so the press can still click.
  if (next != before) cancel_press_scrolled_by(runtime, *view);
}

void apply_wheel_scroll(WindowRuntimeCore& runtime, uint64_t sequence, float x, float y, float dx,
                        float dy) {
  if (dx == 0 && dy == 0) return;
  WheelAxisLock& lock = runtime.scroll.wheel;
  reset_wheel_latch(lock, sequence);
  // Axis 0 is vertical, 1 horizontal and 2 not chosen yet. A lock that is not held is chosen anew
  // when its own axis gets no movement: locked sideways, a step of dx 0 and dy 10 turns vertical.
  // A held lock stays, and such a step does nothing.
  const float locked_delta = lock.axis == 1 ? dx : dy;
  if (lock.axis == 2 || (!lock.held && locked_delta == 0)) {
    lock.viewport.reset();
    lock.axis = 0;
    // Vertical is the default. A step of dx 8 and dy 3 locks sideways only if a horizontal
    // viewport lies under the point; otherwise its dx is dropped.
    if (std::fabs(dx) > std::fabs(dy)) {
      if (const auto across = scroll_candidate_at(runtime, x, y, true)) {
        lock.viewport = runtime.tree.nodes[*across].node_id;
        lock.axis = 1;
      }
    }
  }
  if (lock.axis == 0) {
    if (dy != 0) scroll_by_delta(runtime, x, y, dy);
    return;
  }
  if (dx == 0) return;
  runtime.frame.needs_frame = true;
  // Content sliding sideways under a held button must not keep moving the
  // end of a selection the drag had started.
  runtime.selection.state.dragging = false;
  std::optional<uint32_t> view;
  if (const auto at = runtime.tree.id_to_index.find(*lock.viewport);
      at && *at < runtime.tree.nodes.size() && runtime.tree.nodes[*at].node_id == *lock.viewport &&
      is_horizontal_viewport(runtime.tree.nodes[*at]) && !is_in_exiting_subtree(runtime, *at) &&
      in_scope(runtime, *at)) {
    view = at;
  } else {
    view = scroll_candidate_at(runtime, x, y, true);
  }
  if (!view) return;
  lock.viewport = runtime.tree.nodes[*view].node_id;
  ViewportScroll& s = viewport_scroll_entry(runtime, *view);
  const double before = s.x;
  s.x = std::min(std::max(s.x - double{dx}, 0.0), s.x_max);
  s.stop_x();
  s.offset_changed = true;
  trace_delta(runtime, "wheel-x ", dx);
  if (s.x != before) cancel_press_scrolled_by(runtime, *view);
}

}  // namespace oskel
