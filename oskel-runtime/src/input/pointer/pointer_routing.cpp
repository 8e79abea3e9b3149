#include "oskel-runtime/pointer_routing.h"

#include <algorithm>
#include <cmath>

#include "motion/paint_motion.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/hover.h"
#include "oskel-runtime/input_help.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/wheel_sequence.h"
#include "scroll/scroll_anchoring.h"
#include "selection/selection_pointer.h"
#include "selection/text_selection.h"

namespace oskel {

namespace {

// Presses and releases are timed by the device when the platform said when
// it saw them: a long frame between two presses must not split a double
// press in two.
double press_clock(WindowRuntimeCore& runtime) {
  const double routed = runtime_now(runtime);
  return runtime.pointer.event_time.value_or(routed);
}

bool near(const std::array<float, 2>& a, float x, float y) {
  return std::abs(x - a[0]) <= kClickSlop && std::abs(y - a[1]) <= kClickSlop;
}

void queue(WindowRuntimeCore& runtime, InputPayload payload) {
  push_input_record(runtime.pending_input, std::move(payload));
}

// A press that starts before the frame took the end of the one before
// hears that end first.
void queue_pending_press(WindowRuntimeCore& runtime) {
  if (auto held = std::exchange(runtime.pointer.pending_press, std::nullopt))
    queue(runtime, std::move(*held));
}

bool outside_window(const WindowRuntimeCore& runtime) {
  const auto& at = runtime.pointer.pointer_position;
  if (!at) return false;
  return (*at)[0] < 0 || (*at)[1] < 0 || (*at)[0] >= runtime.window.viewport_size[0] ||
         (*at)[1] >= runtime.window.viewport_size[1];
}

const ElementProps* props_of(const RetainedNode& node) {
  return node.props ? node.props.get() : nullptr;
}

// A leaving copy of an element hears nothing of the release.
std::optional<uint32_t> staying_node_by_key(const WindowRuntimeCore& runtime,
                                            std::string_view key) {
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (!node.taken && node.path == key && !is_in_exiting_subtree(runtime, i)) return i;
  }
  return std::nullopt;
}

bool has_drag(const RetainedNode& node) {
  const ElementProps* p = props_of(node);
  return p && p->on_drag;
}

bool offers_drag_out(const RetainedNode& node) {
  const ElementProps* p = props_of(node);
  return p && p->drag_out;
}

std::array<float, 2> node_size(const WindowRuntimeCore& runtime, uint32_t index) {
  const auto& r = runtime.tree.nodes[index].window_rect;
  return {r[2] - r[0], r[3] - r[1]};
}

PointerCapture make_capture(const WindowRuntimeCore& runtime, uint32_t index,
                            std::array<float, 2> local, uint32_t word) {
  const auto size = node_size(runtime, index);
  return {
      runtime.tree.nodes[index].path, local, {size[0], size[1], local[0], local[1]}, 0, word, {}};
}

// The final Drag step of the held press, at window point (x, y).
input::Drag drag_up(const WindowRuntimeCore& runtime, uint32_t index, const PointerCapture& capture,
                    float x, float y, uint8_t flag) {
  const PointerState& p = runtime.pointer;
  const auto local = pointer_local_position(runtime, index, x, y);
  DragData data{local[0],
                local[1],
                capture.press_details,
                x - p.press_origin[0],
                y - p.press_origin[1],
                capture.carried,
                capture.press_word,
                DragPhase::up,
                flag};
  return {capture.key, p.capture_button, data};
}

// A move area takes the press only when no handler of its own wants it.
bool takes_window_move(const RetainedNode& node) {
  const ElementProps* p = props_of(node);
  return p && p->window_move_area && !p->on_press && !p->on_double_press && !p->on_drag &&
         !p->drag_out;
}

// What every press resets before it acts: the focus ring hides, and so
// does an element's help bubble, shown or due.
void press_resets(WindowRuntimeCore& runtime) {
  runtime.focus.focus_visible = false;
  dismiss_input_help(runtime);
}

void clear_focus_if_any(WindowRuntimeCore& runtime) {
  if (runtime.focus.focused_path) queue(runtime, input::ClearFocus{});
}

// A press that nothing takes: presses on the move band move the window or,
// twice in quick succession, toggle it maximised.
void background_press(WindowRuntimeCore& runtime, double now, float x, float y) {
  BackgroundPressMemory& m = runtime.pointer.background;
  if (y < m.move_band_height) {
    if (m.present && now - m.time <= runtime.window.double_press_interval &&
        near(m.position, x, y)) {
      m.request = WindowMoveRequest::toggle_maximized;
      m.present = false;
    } else {
      m.present = true;
    }
    m.time = now;
    m.position = {x, y};
  }
  clear_focus_if_any(runtime);
}

// Drag-out begins: the element's data is taken, the capture ends and the
// host finds the request at the next move.
void start_drag_out(WindowRuntimeCore& runtime, uint32_t index) {
  PointerState& p = runtime.pointer;
  const RetainedNode& node = runtime.tree.nodes[index];
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {Point{}}, nullptr};
  std::string payload = node.props->drag_out(access);
  p.drag_out_pending = false;
  // Nothing to carry: no drag out, and the press goes on as it was.
  if (payload.empty()) return;
  // Where the element shows: its painted place, else its layout place, as
  // its turn shows it, cut to what its clips let show.
  const std::array<float, 4> element =
      node_rect_to_window(runtime, node.node_id, node_shown_rect(runtime, index));
  std::array<float, 4> seen = element;
  if (const auto clip = node_painted_clip(runtime, index)) {
    // A clip edge that is not a number leaves the element's edge.
    const auto& c = *clip;
    seen = {std::fmax(seen[0], c[0]), std::fmax(seen[1], c[1]), std::fmin(seen[2], c[2]),
            std::fmin(seen[3], c[3])};
  }
  const std::string key = node.path;
  if (runtime.hub.trace.trace_on) trace_input_format(runtime.hub.trace, "drag-out {}", key);
  const std::array<float, 4> visible{seen[0], seen[1], std::max(seen[2] - seen[0], 0.0f),
                                     std::max(seen[3] - seen[1], 0.0f)};
  p.drag_out_request = DragOutRequest{key, payload, visible, false};
  // One drag out at a time: a new one ends the one still running.
  if (p.active_drag_out)
    queue(runtime, input::DragEnd{std::exchange(p.active_drag_out, std::nullopt)->key,
                                  DragOutcome::cancelled});
  queue(runtime, input::DragStart{key});
  p.active_drag_out =
      ActiveDragOut{key,
                    std::move(payload),
                    visible,
                    {element[0], element[1], element[2] - element[0], element[3] - element[1]},
                    p.press_origin};
  p.capture.reset();
  p.pressed_inside = false;
  p.drag_out_pending = false;
  // The pointer now belongs to the platform's drag until it ends: the press
  // it came from counts towards no double click.
  reset_click_count(runtime);
}

// A held press in a text field moves the selection's moving end: each
// motion queues a drag step for the field, and a drag never counts towards
// a double or triple press.
void text_drag_step(WindowRuntimeCore& runtime, float x, float y) {
  PointerState& p = runtime.pointer;
  if (!p.text_press_key) return;
  if (!near(p.press_origin, x, y)) p.edit_last_press.reset();
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.path != *p.text_press_key || !node.edit_binding || node_excluded(runtime, i)) continue;
    const auto local = pointer_local_position(runtime, i, x, y);
    p.edit_press_queue.push_back({node.path, TextPressKind::drag_step, 0});
    queue(runtime, input::TextPointer{node.path, local[0], local[1]});
    return;
  }
  p.text_press_key.reset();
  cancel_text_drag_steps(p);
}

// Whether the pointer is over the pressed element, so that a release
// there clicks. A window may leave the answer to the painted hit regions
// alone, or say that the pointer is never over it.
bool pressed_element_under(const WindowRuntimeCore& runtime, uint32_t index, float x, float y) {
  if (runtime.window.inside_test_off) return false;
  if (!runtime.window.hit_regions_only) return hit_test_node(runtime, index, x, y);
  const NodeId id = runtime.tree.nodes[index].node_id;
  return std::ranges::any_of(runtime.paint.hit_regions, [&](const HitRegion& region) {
    return region.node_id == id && region_contains(runtime, region, x, y);
  });
}

FocusFlags focus_flags_of(const RetainedNode& node) {
  return node.callbacks ? node.callbacks->focus_flags : FocusFlags{};
}

bool has_key_handler(const RetainedNode& node) {
  if (!node.callbacks) return false;
  const auto& slots = node.callbacks->key_handlers;
  return std::any_of(slots.begin(), slots.end(), [](const KeyHandler& h) { return bool(h); });
}

// Whether `test` holds for the target or an ancestor, up to the first one
// that takes no input (disabled, or outside the active scope).
template <class Test>
bool on_press_chain(const WindowRuntimeCore& runtime, uint32_t target, Test test) {
  for (std::optional<uint32_t> i = target; i && !node_excluded(runtime, *i);
       i = runtime.tree.nodes[*i].parent) {
    if (test(*i)) return true;
  }
  return false;
}

// Focus after a press on an element that edits no text: an element that
// keeps the selection keeps focus too; a focusable one takes it (text one
// can select leaves it to the selection); else the nearest ancestor that
// handles keys takes it; else it goes, unless something on the way keeps
// it or edits text.
void press_focus(WindowRuntimeCore& runtime, uint32_t target) {
  const NodeList& nodes = runtime.tree.nodes;
  if (on_press_chain(runtime, target,
                     [&](uint32_t i) { return focus_flags_of(nodes[i]).press_keeps_selection; }))
    return;
  const RetainedNode& node = nodes[target];
  const bool selectable = node.text && node.text->selectable;
  const bool focusable = focus_flags_of(node).focusable;
  if (focusable && !selectable) {
    queue(runtime, input::FocusKey{node.path});
    return;
  }
  if (!focusable && !(selectable && !node_edits_text(node) && !node.text->secure)) {
    for (auto at = node.parent; at && !node_excluded(runtime, *at); at = nodes[*at].parent) {
      const RetainedNode& up = nodes[*at];
      if (has_key_handler(up) && (focus_flags_of(up).focusable || up.edit_binding) &&
          node_can_focus(runtime, *at)) {
        queue(runtime, input::FocusKey{up.path});
        return;
      }
    }
  }
  if (on_press_chain(runtime, target, [&](uint32_t i) {
        return focus_flags_of(nodes[i]).press_keeps_focus || edit_target_of(runtime, i);
      }))
    return;
  clear_focus_if_any(runtime);
}

// In the playground a press takes the keyboard to the column it lands in:
// the left column up to its divider, the right column from its own edge,
// the stage between them.
void report_press_zone(WindowRuntimeCore& runtime, float x) {
  const ToolingState& tooling = runtime.tooling;
  if (!tooling.playground_columns || !tooling.sync_attached_view_key) return;
  const std::optional<std::array<float, 2>> columns = tooling.playground_columns();
  if (!columns) return;
  const auto [left, right] = *columns;
  const std::uint8_t zone = x < left + 1 ? 0 : x >= runtime.window.viewport_size[0] - right ? 2 : 1;
  tooling.sync_attached_view_key(zone);
}

}  // namespace

void cancel_text_drag_steps(PointerState& pointer) {
  for (EditPressEntry& entry : pointer.edit_press_queue)
    if (entry.kind == TextPressKind::drag_step) entry.kind = TextPressKind::cancelled;
}

uint32_t press_count(ClickCounter& counter, const std::string& key, double now, float x, float y,
                     double interval) {
  uint32_t count = 1;
  if (counter.key == key && interval >= now - counter.time && near(counter.position, x, y)) {
    count = counter.count + 1;
  }
  counter = {key, now, {x, y}, count};
  return count;
}

void register_background_press(BackgroundPressMemory& memory, double now, float x, float y,
                               double interval) {
  if (memory.present && interval >= now - memory.time && near(memory.position, x, y)) {
    memory.present = false;
    memory.request = WindowMoveRequest::toggle_maximized;
  } else {
    memory.present = true;
    memory.request = WindowMoveRequest::start_move;
  }
  memory.time = now;
  memory.position = {x, y};
}

void pointer_press(WindowRuntimeCore& runtime, float x, float y) {
  PointerState& p = runtime.pointer;
  if (p.capture && p.capture_button.kind != PointerButtonKind::left) {
    runtime.pointer.pointer_position = {x, y};
    return;
  }
  clear_scroll_requests(runtime);
  queue_pending_press(runtime);
  if (p.active_drag_out) {
    queue(runtime, input::DragEnd{std::exchange(p.active_drag_out, std::nullopt)->key,
                                  DragOutcome::cancelled});
  }
  if (runtime.pointer.pointer_position != std::array<float, 2>{x, y})
    runtime.hub.hover_enter_suppressed = false;
  runtime.pointer.pointer_position = {x, y};
  p.input_motion = true;
  p.hover_frozen = false;
  press_resets(runtime);
  drop_drag_out_image(p);
  // A press drops pending hover enters, and none start until the pointer
  // moves on.
  std::erase_if(p.pending_hover_changes, [](const PendingHoverChange& c) { return c.hovered; });
  runtime.hub.hover_enter_suppressed = true;
  // A press where no move was seen (a touch, a click right after a scroll)
  // hovers what it presses before the press acts.
  update_pointer_hover(runtime, x, y, true);

  const auto target = press_target_at(runtime, x, y);
  const auto edit = target ? edit_target_of(runtime, *target) : std::nullopt;
  if (!edit) {
    p.edit_last_press.reset();
    p.text_press_key.reset();
    p.text_press_active = false;
    cancel_text_drag_steps(p);
  }
  const double now = press_clock(runtime);
  // Inside a modal scope a press elsewhere reaches nothing, the selection
  // included (hit testing already skips what lies outside the scope); a
  // root that can be dismissed is asked to close.
  if (!target && runtime.focus.modal_scope_start) {
    const uint32_t root = *runtime.focus.modal_scope_start;
    if (root < runtime.tree.nodes.size() && runtime.tree.nodes[root].props &&
        runtime.tree.nodes[root].props->on_dismiss)
      queue(runtime, input::Dismiss{runtime.tree.nodes[root].path});
    return;
  }
  report_press_zone(runtime, x);
  selection_press(runtime, x, y, now, target);
  // What drags by itself is not dragged over as text.
  if (target &&
      (has_drag(runtime.tree.nodes[*target]) || offers_drag_out(runtime.tree.nodes[*target])))
    runtime.selection.state.dragging = false;
  if (!target) {
    background_press(runtime, now, x, y);
    return;
  }
  const RetainedNode& node = runtime.tree.nodes[*target];
  p.pressed_link.reset();
  if (const auto link = link_at_point(runtime, *target, x, y))
    p.pressed_link = std::pair{node.path, *link};
  std::optional<PendingClick> pending = std::exchange(p.pending_click, std::nullopt);
  if (takes_window_move(node) && !edit) {
    register_background_press(p.background, now, x, y, runtime.window.double_press_interval);
    clear_focus_if_any(runtime);
    return;
  }
  p.press_origin = {x, y};
  p.still_since_press = true;
  const uint32_t count =
      press_count(p.click_counter, node.path, now, x, y, runtime.window.double_press_interval);
  const ElementProps* props = props_of(node);
  p.double_press_pending =
      props && props->on_double_press && pending && pending->key == node.path &&
      now - pending->time <= runtime.window.double_press_interval && near(pending->position, x, y);
  p.press_time = now;
  p.moved_past_slop = false;
  p.press_scrolled = false;

  if (edit) {
    const uint32_t field_index = *edit;
    const RetainedNode& field = runtime.tree.nodes[field_index];
    const bool shift = runtime.keys.modifiers[0] != 0;
    uint8_t c = 1;
    if (shift) {
      p.edit_last_press.reset();
    } else {
      const auto& m = p.edit_last_press;
      if (m && m->key == field.path && now - m->time <= runtime.window.double_press_interval &&
          near(m->position, x, y)) {
        c = static_cast<uint8_t>(std::min(m->count + 1, 3));
      }
      p.edit_last_press = TextPressMemory{field.path, now, {x, y}, c};
    }
    p.text_press_key = field.path;
    p.text_press_active = true;
    const auto local = pointer_local_position(runtime, field_index, x, y);
    p.edit_press_queue.push_back(
        {field.path, shift ? TextPressKind::extend : TextPressKind::press, c});
    queue(runtime, input::TextPointer{field.path, local[0], local[1]});
    p.drag_out_pending = false;
    p.capture = make_capture(runtime, field_index, local, c);
    p.capture_button = {};
    p.pressed_inside = true;
    return;
  }

  // A link followed by the click leaves focus where it is.
  if (!p.pressed_link) press_focus(runtime, *target);

  const auto local = pointer_local_position(runtime, *target, x, y);
  p.drag_out_pending = p.drag_out_enabled && offers_drag_out(node);
  p.capture = make_capture(runtime, *target, local, count);
  runtime.window.drag_out_threshold =
      props && props->drag_threshold ? *props->drag_threshold : 8.0f;
  if (!p.drag_out_pending && has_drag(node)) {
    queue(runtime, input::Drag{node.path,
                               {},
                               DragData{local[0], local[1], p.capture->press_details, 0, 0, 0,
                                        count, DragPhase::down, 0}});
  }
  p.capture_button = {};
  p.pressed_inside = true;
}

void handle_pointer_move(WindowRuntimeCore& runtime, float x, float y, bool report) {
  PointerState& p = runtime.pointer;
  const bool changed = runtime.pointer.pointer_position != std::array<float, 2>{x, y};
  if (changed) {
    runtime.hub.hover_enter_suppressed = false;
    p.still_since_press = false;
    p.hover_hit = false;
    if (!p.moved_while_animating && motion_moves_geometry(runtime)) p.moved_while_animating = true;
  }
  runtime.pointer.pointer_position = {x, y};
  // Back inside before the button came up: the release is no leave.
  if (!outside_window(runtime)) p.pending_leave = false;
  p.input_motion = true;
  p.hover_frozen = false;
  // Every element with a move handler under the point hears it, once for
  // each of its regions that holds the point.
  for (const HitRegion& region : runtime.paint.hit_regions) {
    if (!region_contains(runtime, region, x, y)) continue;
    const auto index = runtime.tree.id_to_index.find(region.node_id);
    if (!index || *index >= runtime.tree.nodes.size()) continue;
    const RetainedNode& node = runtime.tree.nodes[*index];
    if (!node.props || !node.props->on_pointer_move) continue;
    const auto local = pointer_local_position(runtime, *index, x, y);
    queue(runtime, input::PointerMove{node.path, local[0], local[1], x, y});
  }
  // Hover is settled before the press acts on the motion.
  paint_hover_focus(runtime, x, y);
  std::optional<uint32_t> index;
  if (p.capture) index = node_by_key(runtime, p.capture->key);
  const float dx = x - p.press_origin[0], dy = y - p.press_origin[1];
  // The motion that turns a press into a drag-out moves no selection.
  if (index && p.drag_out_pending && std::hypot(dx, dy) > runtime.window.drag_out_threshold) {
    start_drag_out(runtime, *index);
    // Started, it ended the press; an empty payload leaves the press going.
    if (!p.capture) return;
  }
  if (p.capture && !near(p.press_origin, x, y)) p.moved_past_slop = true;
  if (runtime.selection.state.dragging) selection_drag(runtime, x, y);
  if (p.capture && p.text_press_active && report) text_drag_step(runtime, x, y);
  // A pressed element not found for now keeps what was last known of it.
  if (!p.capture || !index) return;
  const RetainedNode& node = runtime.tree.nodes[*index];
  if (!p.press_scrolled) p.pressed_inside = pressed_element_under(runtime, *index, x, y);
  // An element that drags out leaves its motion to the platform's drag,
  // even after an empty payload started none.
  const bool drags_out = p.drag_out_enabled && offers_drag_out(node);
  if (report && has_drag(node) && !drags_out && !p.text_press_active) {
    const auto local = pointer_local_position(runtime, *index, x, y);
    queue(runtime,
          input::Drag{p.capture->key, p.capture_button,
                      DragData{local[0], local[1], p.capture->press_details, dx, dy, 0,
                               p.capture->press_word, DragPhase::move, p.capture->flags[1]}});
  }
}

void pointer_release_entry(WindowRuntimeCore& runtime, float x, float y) {
  const PointerState& p = runtime.pointer;
  if (p.capture && p.capture_button.kind != PointerButtonKind::left) {
    runtime.pointer.pointer_position = {x, y};
    return;
  }
  pointer_release(runtime, x, y);
}

void pointer_release(WindowRuntimeCore& runtime, float x, float y) {
  PointerState& p = runtime.pointer;
  const bool leave_was_pending = p.pending_leave;
  p.drag_out_pending = false;
  // The release lands where it happens; only a release somewhere new drags
  // there too.
  handle_pointer_move(runtime, x, y,
                      runtime.pointer.pointer_position != std::array<float, 2>{x, y});
  // A drag that selected text is not also a click on what holds the text.
  const bool selection_made = selection_release(runtime, p.moved_past_slop);
  p.text_press_key.reset();
  const bool text_press = std::exchange(p.text_press_active, false);
  if (auto capture = std::exchange(p.capture, std::nullopt)) {
    const PointerButton button = std::exchange(p.capture_button, PointerButton{});
    p.capture_pressed = false;
    const bool double_pending = std::exchange(p.double_press_pending, false);
    if (p.moved_past_slop) p.click_counter.key.reset();
    refresh_hover(runtime);
    const auto index = text_press ? std::nullopt : staying_node_by_key(runtime, capture->key);
    if (index) {
      const RetainedNode& node = runtime.tree.nodes[*index];
      const ElementProps* props = props_of(node);
      if (has_drag(node) && !(offers_drag_out(node) && p.drag_out_enabled)) {
        queue(runtime, drag_up(runtime, *index, *capture, x, y, capture->flags[1]));
      }
      const auto link = std::exchange(p.pressed_link, std::nullopt);
      if (link && link->first == capture->key && p.pressed_inside &&
          link_at_point(runtime, *index, x, y) == link->second) {
        queue(runtime, input::Link{capture->key, link->second});
      }
      if (props && props->on_press && p.pressed_inside && !selection_made) {
        queue(runtime, input::Press{capture->key, button});
      }
      const double now = press_clock(runtime);
      const bool clicks = !p.moved_past_slop && props && props->on_double_press &&
                          button.kind == PointerButtonKind::left &&
                          now - p.press_time <= runtime.window.double_press_interval &&
                          p.pressed_inside;
      if (clicks) {
        if (double_pending) {
          queue(runtime, input::DoublePress{capture->key});
        } else {
          p.pending_click = PendingClick{capture->key, p.press_time, p.press_origin};
        }
      }
    }
    p.pressed_inside = false;
  }
  if (!p.capture && !p.secondary_press_key) {
    p.pending_leave = false;
    if (leave_was_pending || outside_window(runtime)) pointer_left(runtime);
  }
}

namespace {

// The end of the held press, when one holds a draggable element; the press
// is over once this answers.
std::optional<input::Drag> end_held_press(WindowRuntimeCore& runtime) {
  PointerState& p = runtime.pointer;
  if (p.text_press_active || !p.capture) return std::nullopt;
  const auto index = node_by_key(runtime, p.capture->key);
  if (!index) return std::nullopt;
  const RetainedNode& node = runtime.tree.nodes[*index];
  if (!has_drag(node) || (p.drag_out_enabled && offers_drag_out(node))) return std::nullopt;
  const auto at = runtime.pointer.pointer_position.value_or(p.press_origin);
  input::Drag up = drag_up(runtime, *index, *p.capture, at[0], at[1], 1);
  p.capture_button = {};
  p.capture.reset();
  p.pressed_inside = p.double_press_pending = p.drag_out_pending = false;
  runtime.selection.state.dragging = false;
  return up;
}

}  // namespace

bool finish_pending_press(WindowRuntimeCore& runtime) {
  std::optional<input::Drag> up = end_held_press(runtime);
  if (up) queue(runtime, std::move(*up));
  return up.has_value();
}

bool leave_pending_press(WindowRuntimeCore& runtime) {
  std::optional<input::Drag> up = end_held_press(runtime);
  if (!up) return false;
  queue_pending_press(runtime);
  runtime.pointer.pending_press = std::move(up);
  return true;
}

void take_pending_press(WindowRuntimeCore& runtime) {
  queue_pending_press(runtime);
}

void pointer_cancel(WindowRuntimeCore& runtime) {
  PointerState& p = runtime.pointer;
  finish_pending_press(runtime);
  if (p.active_drag_out) {
    queue(runtime, input::DragEnd{std::exchange(p.active_drag_out, std::nullopt)->key,
                                  DragOutcome::cancelled});
  }
  p.drag_out_pending = false;
  selection_release(runtime, false);
  p.edit_last_press.reset();
  p.text_press_key.reset();
  p.text_press_active = false;
  cancel_text_drag_steps(p);
  p.capture.reset();
  p.secondary_press_key.reset();
  p.secondary_press_link.reset();
  p.pressed_inside = false;
  pointer_left(runtime);
  if (p.file_drag.in_progress) {
    p.file_drag = {};
    queue(runtime, input::DropFiles{DropFilesPhase{FileDropStep::left, std::nullopt, {}}});
  }
}

void restart_click_count(WindowRuntimeCore& runtime) {
  // The next scroll or gesture is a new sequence too.
  end_wheel_sequence(runtime);
  PointerState& p = runtime.pointer;
  // A gesture still queued may turn into a press that continues the count.
  const bool gesture_queued =
      std::any_of(runtime.pending_input.begin(), runtime.pending_input.end(),
                  [](const InputRecord& r) { return r.kind() == InputKind::gesture; });
  if (!gesture_queued) {
    p.click_counter = {};
    p.pending_click.reset();
    p.edit_last_press.reset();
    runtime.selection.state.last_press.reset();
  }
}

void reset_click_count(WindowRuntimeCore& runtime) {
  restart_click_count(runtime);
  pointer_left(runtime);
}

void pointer_left(WindowRuntimeCore& runtime) {
  end_wheel_sequence(runtime);
  PointerState& p = runtime.pointer;
  if (p.capture || p.secondary_press_key) {
    p.pending_leave = true;
    return;
  }
  runtime.pointer.pointer_position.reset();
  runtime.pointer.hover_target.reset();
  p.pending_leave = false;
  refresh_hover(runtime);
}

namespace {

// The first node with the path, leaving or not: the press and the release
// must agree on the same node.
std::optional<uint32_t> first_node_with_path(const WindowRuntimeCore& runtime,
                                             std::string_view path) {
  const auto& nodes = runtime.tree.nodes;
  for (uint32_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].path == path) return i;
  return std::nullopt;
}

// The link under the point of a text that handles secondary presses on
// its links.
std::optional<uint32_t> secondary_link_at(const WindowRuntimeCore& runtime, uint32_t index, float x,
                                          float y) {
  const RetainedNode& node = runtime.tree.nodes[index];
  if (!node.text || !node.text->on_link_secondary) return std::nullopt;
  return link_at_point(runtime, index, x, y);
}

// Plain selectable text that leaves secondary presses to the selection menu.
bool opens_selection_menu(const RetainedNode& node) {
  return !node_edits_text(node) && node.text && node.text->selectable && !node.text->secure &&
         !(node.props && node.props->on_secondary_press);
}

}  // namespace

void secondary_press(WindowRuntimeCore& runtime, float x, float y) {
  PointerState& p = runtime.pointer;
  p.pointer_position = {x, y};
  if (!p.moved_while_animating && motion_moves_geometry(runtime)) p.moved_while_animating = true;
  p.hover_hit = false;
  p.input_motion = true;
  p.hover_frozen = false;
  press_resets(runtime);
  p.secondary_press_key = secondary_press_target(runtime, x, y);
  p.secondary_press_link.reset();
  if (!p.secondary_press_key) return;
  if (const auto index = first_node_with_path(runtime, *p.secondary_press_key))
    p.secondary_press_link = secondary_link_at(runtime, *index, x, y);
}

void secondary_release(WindowRuntimeCore& runtime, float x, float y) {
  PointerState& p = runtime.pointer;
  p.pointer_position = {x, y};
  const auto link = std::exchange(p.secondary_press_link, std::nullopt);
  const auto key = std::exchange(p.secondary_press_key, std::nullopt);
  // A release over another element than the press takes nothing.
  if (key && secondary_press_target(runtime, x, y) == key) {
    std::array<float, 2> local{x, y};
    bool done = false;
    if (const auto index = first_node_with_path(runtime, *key)) {
      local = pointer_local_position(runtime, *index, x, y);
      if (const auto at = secondary_link_at(runtime, *index, x, y)) {
        if (link == at) queue(runtime, input::LinkSecondary{*key, *at, x, y});
        done = true;
      }
    }
    if (!done && !link) {
      const auto live = live_node_index_by_key(runtime, *key);
      if (live && opens_selection_menu(runtime.tree.nodes[*live])) {
        open_selection_menu(runtime, *live, x, y);
        done = true;
      }
    }
    if (!done) queue(runtime, input::SecondaryPress{*key, local[0], local[1], x, y});
  }
  if (!p.capture && (std::exchange(p.pending_leave, false) || outside_window(runtime)))
    reset_click_count(runtime);
}

void route_button_press(WindowRuntimeCore& runtime, PointerButton button, float x, float y) {
  if (button.kind == PointerButtonKind::left) return pointer_press(runtime, x, y);
  if (button.kind == PointerButtonKind::right) return secondary_press(runtime, x, y);
  PointerState& p = runtime.pointer;
  if (p.capture) return;
  runtime.pointer.pointer_position = {x, y};
  drop_drag_out_image(p);
  const AuxButton bit = button.kind == PointerButtonKind::middle    ? AuxButton::middle
                        : button.kind == PointerButtonKind::back    ? AuxButton::back
                        : button.kind == PointerButtonKind::forward ? AuxButton::forward
                                                                    : AuxButton::other;
  const auto& regions = runtime.paint.hit_regions;
  std::optional<uint32_t> hit;
  for (auto it = regions.rbegin(); it != regions.rend() && !hit; ++it) {
    if (region_contains(runtime, *it, x, y)) hit = runtime.tree.id_to_index.find(it->node_id);
  }
  if (!hit || *hit >= runtime.tree.nodes.size()) return;
  for (std::optional<uint32_t> i = hit; i; i = runtime.tree.nodes[*i].parent) {
    if (node_excluded(runtime, *i)) return;
    const RetainedNode& node = runtime.tree.nodes[*i];
    const ElementProps* props = props_of(node);
    if (!props || !props->canvas || !props->canvas->takes(bit)) continue;
    if (!props->on_press && !props->on_drag) continue;
    const auto local = pointer_local_position(runtime, *i, x, y);
    p.capture = make_capture(runtime, *i, local, 1);
    if (props->on_drag) {
      queue(runtime, input::Drag{node.path, button,
                                 DragData{local[0], local[1], p.capture->press_details, 0, 0, 0, 1,
                                          DragPhase::down, 0}});
    }
    p.press_origin = {x, y};
    p.press_time = press_clock(runtime);
    p.click_counter = {};
    p.pending_click.reset();
    p.capture_button = button;
    p.capture_pressed = true;
    p.pressed_inside = true;
    p.moved_past_slop = false;
    return;
  }
}

void route_button_release(WindowRuntimeCore& runtime, PointerButton button, float x, float y) {
  PointerState& p = runtime.pointer;
  if (button.kind == PointerButtonKind::left) return pointer_release_entry(runtime, x, y);
  if (button.kind == PointerButtonKind::right) return secondary_release(runtime, x, y);
  if (!p.capture || p.capture_button.kind != button.kind) return;
  if (button.kind == PointerButtonKind::other && p.capture_button.value != button.value) return;
  pointer_release(runtime, x, y);
}

}  // namespace oskel
