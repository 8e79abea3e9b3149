#include "oskel-runtime/hover.h"

#include <algorithm>
#include <cmath>

#include "commit/element_path.h"
#include "frame/wake_schedule.h"
#include "input/focus/field_focus.h"
#include "motion/motion_rates.h"
#include "motion/paint_motion.h"
#include "oskel-motion/props.h"
#include "oskel-motion/store.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/hover_fills.h"

namespace oskel {

namespace {

bool contains(const std::vector<std::string>& keys, const std::string& key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool has_delay(const WindowRuntimeCore& runtime, const std::string& key) {
  const auto index = node_by_key(runtime, key);
  if (!index) return false;
  const RetainedNode& node = runtime.tree.nodes[*index];
  return node.props && (node.props->hover_delay_in != 0 || node.props->hover_delay_out != 0);
}

// A live node with this key that may take hover.
bool hoverable(const WindowRuntimeCore& runtime, const std::string& key) {
  const auto node = node_index_by_key(runtime, key);
  return node && node->enabled;
}

// A frame runs when the first pending change falls due: one deadline for
// all of them, moved as they come and go (wake times are on the wall clock,
// the changes' times on the frame clock `now`).
void rearm_hover_wake(WindowRuntimeCore& runtime, double now) {
  const auto& pending = runtime.pointer.pending_hover_changes;
  if (pending.empty()) return end_runtime_wake(runtime.frame, RuntimeWake::hover_delay);
  const auto first = std::min_element(
      pending.begin(), pending.end(),
      [](const PendingHoverChange& a, const PendingHoverChange& b) { return a.due < b.due; });
  schedule_runtime_wake(runtime.frame, RuntimeWake::hover_delay,
                        runtime.frame.wall_time + std::max(first->due - now, 0.0));
}

// Queues a report. An enter remembers the element's handler; a leave of an
// element that is gone parks it where the dispatch still finds it.
void queue_change(WindowRuntimeCore& runtime, std::string key, bool hovered) {
  auto& handlers = runtime.pointer.hover_handlers;
  const auto held = std::find_if(handlers.begin(), handlers.end(),
                                 [&](const auto& entry) { return entry.first == key; });
  if (hovered) {
    const auto index = node_by_key(runtime, key);
    if (index && runtime.tree.nodes[*index].props && held == handlers.end()) {
      handlers.emplace_back(key, runtime.tree.nodes[*index].props->on_hover_change);
    }
  } else if (held != handlers.end()) {
    if (!node_by_key(runtime, key)) {
      runtime.hub.orphan_hover_handlers.emplace_back(key, std::move(held->second));
    }
    handlers.erase(held);
  }
  push_input_record(runtime.pending_input, input::HoverChange{std::move(key), hovered});
}

void drop_pending(WindowRuntimeCore& runtime, const std::string& key) {
  std::erase_if(runtime.pointer.pending_hover_changes,
                [&](const PendingHoverChange& c) { return c.key == key; });
}

// The delayed state of one key, brought in line with whether it is hovered.
void settle_delayed(WindowRuntimeCore& runtime, const std::string& key, double now) {
  PointerState& p = runtime.pointer;
  const bool on = contains(p.reported_hover_keys, key);
  const auto index = node_by_key(runtime, key);
  if (!index || node_excluded(runtime, *index)) {
    drop_pending(runtime, key);
    if (on) update_hover_keys(runtime, key, false);
    return;
  }
  const bool hovered = contains(runtime.hub.hovered_keys, key);
  // No enter starts under a pointer that has stayed where it pressed.
  const bool wanted =
      hovered &&
      (on || (!p.capture && !runtime.hub.hover_enter_suppressed && !p.still_since_press));
  auto pending = std::find_if(p.pending_hover_changes.begin(), p.pending_hover_changes.end(),
                              [&](const PendingHoverChange& c) { return c.key == key; });
  if (wanted == on) {
    if (pending != p.pending_hover_changes.end()) p.pending_hover_changes.erase(pending);
    return;
  }
  if (pending != p.pending_hover_changes.end()) {
    if (pending->hovered == wanted) return;
    p.pending_hover_changes.erase(pending);
  }
  const ElementProps& props = *runtime.tree.nodes[*index].props;
  const double delay = wanted ? props.hover_delay_in : props.hover_delay_out;
  if (!(delay > 0)) {
    update_hover_keys(runtime, key, wanted);
    return;
  }
  p.pending_hover_changes.push_back({key, wanted, now + delay});
}

// A key that resolves to an enabled node that is moving.
bool contains_index(const WindowRuntimeCore& runtime, const std::string& key) {
  const auto node = node_index_by_key(runtime, key);
  return node && node->enabled && node_in_motion(runtime, node->index);
}

bool focus_move_pending(const WindowRuntimeCore& runtime) {
  return std::any_of(runtime.pending_input.begin(), runtime.pending_input.end(),
                     [](const InputRecord& r) {
                       return std::holds_alternative<input::FocusKey>(r.payload) ||
                              std::holds_alternative<input::PointerFocus>(r.payload);
                     });
}

// The pointer gives focus to a focusable element with a focus fill it
// moves onto, and takes back focus it gave when it moves onto nothing that
// takes it. A focused text field keeps its focus, and so does focus a
// click is about to give.
void hover_focus(WindowRuntimeCore& runtime, std::optional<uint32_t> target) {
  // A PointerFocus without a key only takes back the pointer's claim; the
  // ClearFocus after it lets go of the focus itself, so that a row the
  // pointer left keeps no focus fill on screen.
  const auto give_back = [&] {
    if (!runtime.focus.pointer_focus || focus_move_pending(runtime)) return;
    push_input_record(runtime.pending_input, input::PointerFocus{});
    push_input_record(runtime.pending_input, input::ClearFocus{});
  };
  std::optional<uint32_t> at = target;
  while (at) {
    const RetainedNode& node = runtime.tree.nodes[*at];
    if (node.callbacks && node.callbacks->focus_flags.focusable) break;
    at = node.parent;
  }
  if (!at || !runtime.tree.nodes[*at].callbacks->focus_fill || !node_can_focus(runtime, *at))
    return give_back();
  if (runtime.focus.focused_path) {
    const auto focused = node_by_key(runtime, *runtime.focus.focused_path);
    if (focused && runtime.tree.nodes[*focused].edit_binding) return give_back();
    // A field detached while its row is out of the list keeps focus too.
    if (!focused && detached_text_field(runtime, *runtime.focus.focused_path)) return give_back();
  }
  const std::string& path = runtime.tree.nodes[*at].path;
  if (runtime.focus.pointer_focus && runtime.focus.focused_path == path) return;
  push_input_record(runtime.pending_input, input::PointerFocus{path});
}

}  // namespace

std::optional<KeyedHoverNode> node_index_by_key(const WindowRuntimeCore& runtime,
                                                std::string_view key) {
  const auto index = node_by_key(runtime, key);
  if (!index) return std::nullopt;
  // A modal element keeps everything outside its reach from the pointer.
  const bool enabled = !node_excluded(runtime, *index) && node_accepts_input(runtime, *index);
  return KeyedHoverNode{enabled, *index};
}

bool node_in_motion(const WindowRuntimeCore& runtime, uint32_t index) {
  const MotionStore& store = runtime.motion.store;
  const MotionState& moves = runtime.moves;
  for (std::optional<uint32_t> i = index; i; i = runtime.tree.nodes[*i].parent) {
    const NodeId id = runtime.tree.nodes[*i].node_id;
    for (const PropId prop :
         {prop::kFrame, prop::kOffset, prop::kTravel, prop::kScale, prop::kElementScale}) {
      const auto slot = motion_find_track(store, id, prop);
      if (slot && motion_track_active(store, *slot)) return true;
    }
    if (node_has_unsettled_spring(store, id)) return true;
    // A loop counts while it fades in or out; one running steadily holds
    // still where it is.
    if (const auto loop = moves.loops.find(id); loop != moves.loops.end()) {
      const LaneTrack& intensity = loop->second.intensity;
      const float level = lane_value_at(intensity, node_motion_clock(runtime, id));
      if (std::abs(level - intensity.target) > 1.0f / 128.0f) return true;
    }
    const auto flies = [id](const auto& flight) { return flight.node == id; };
    if (std::ranges::any_of(moves.flights, flies) || std::ranges::any_of(moves.text_flights, flies))
      return true;
  }
  return false;
}

bool hover_frozen_by_motion(const WindowRuntimeCore& runtime, std::optional<uint32_t> target,
                            const HoverCandidates* candidates,
                            const std::vector<HoverMotionState>* states) {
  const PointerState& p = runtime.pointer;
  if (!runtime.pointer.pointer_position || p.capture || p.input_motion || p.moved_while_animating)
    return false;
  const bool same_target = target && runtime.pointer.hover_target &&
                           runtime.tree.nodes[*target].path == *runtime.pointer.hover_target;
  if (!same_target) {
    if (target && node_in_motion(runtime, *target)) return true;
    if (runtime.pointer.hover_target && contains_index(runtime, *runtime.pointer.hover_target))
      return true;
  }
  if (candidates) {
    for (const uint32_t index : candidates->new_indices)
      if (node_in_motion(runtime, index)) return true;
    for (const std::string& key : runtime.hub.hovered_keys) {
      if (!contains(candidates->keys, key) && contains_index(runtime, key)) return true;
    }
  }
  if (!states) return hover_levels_held_by_motion(runtime);
  return std::ranges::any_of(*states, [&](const HoverMotionState& state) {
    return state.needs_animation && !state.leaving_disabled && node_in_motion(runtime, state.index);
  });
}

std::optional<HoverCandidates> hover_candidates(const WindowRuntimeCore& runtime) {
  const PointerState& p = runtime.pointer;
  const auto& regions = runtime.paint.hit_regions;
  const auto& hovered = runtime.hub.hovered_keys;
  const auto with_handler = [](const HitRegion& r) { return r.has(HandlerBit::hover_change); };
  if (hovered.empty() && p.reported_hover_keys.empty() && p.pending_hover_changes.empty() &&
      std::none_of(regions.begin(), regions.end(), with_handler)) {
    return std::nullopt;
  }
  HoverCandidates out;
  if (const auto& at = runtime.pointer.pointer_position) {
    for (const HitRegion& region : regions) {
      if (!with_handler(region)) continue;
      const auto index = runtime.tree.id_to_index.find(region.node_id);
      if (!index || *index >= runtime.tree.nodes.size()) continue;
      if (!hit_test_node(runtime, *index, (*at)[0], (*at)[1])) continue;
      if (node_excluded(runtime, *index)) continue;
      const std::string& key = runtime.tree.nodes[*index].path;
      if (contains(out.keys, key)) continue;
      if (!contains(hovered, key)) out.new_indices.push_back(*index);
      out.keys.push_back(key);
    }
  }
  // Hover stays on the captured element and its ancestors wherever the
  // pointer goes.
  if (p.capture) {
    for (const std::string& key : hovered) {
      if (contains(out.keys, key)) continue;
      if ((p.capture->key == key || path_is_below(p.capture->key, key)) && hoverable(runtime, key))
        out.keys.push_back(key);
    }
  }
  return out;
}

void update_hover_targets(WindowRuntimeCore& runtime, std::vector<std::string> keys, bool keep) {
  std::vector<std::string>& previous = runtime.hub.hovered_keys;
  if (keep) {
    keys.clear();
    for (const std::string& key : previous) {
      if (hoverable(runtime, key)) keys.push_back(key);
    }
  }
  for (const std::string& key : previous) {
    if (!contains(keys, key) && !has_delay(runtime, key)) queue_change(runtime, key, false);
  }
  for (const std::string& key : keys) {
    if (!contains(previous, key) && !has_delay(runtime, key)) queue_change(runtime, key, true);
  }
  previous = std::move(keys);

  const double now = frame_clock_now(runtime);
  std::vector<std::string> delayed = runtime.pointer.reported_hover_keys;
  const auto add = [&](const std::string& key) {
    if (!contains(delayed, key)) delayed.push_back(key);
  };
  for (const PendingHoverChange& c : runtime.pointer.pending_hover_changes) add(c.key);
  for (const std::string& key : previous) {
    if (has_delay(runtime, key)) add(key);
  }
  for (const std::string& key : delayed) settle_delayed(runtime, key, now);
  rearm_hover_wake(runtime, now);
}

void update_hover_keys(WindowRuntimeCore& runtime, std::string key, bool hovered) {
  auto& reported = runtime.pointer.reported_hover_keys;
  std::erase(reported, key);
  if (hovered) reported.push_back(key);
  queue_change(runtime, std::move(key), hovered);
}

void apply_due_hover_changes(WindowRuntimeCore& runtime, double now) {
  auto& pending = runtime.pointer.pending_hover_changes;
  std::vector<PendingHoverChange> due;
  std::erase_if(pending, [&](PendingHoverChange& c) {
    if (c.due > now + 1e-6) return false;
    due.push_back(std::move(c));
    return true;
  });
  for (PendingHoverChange& c : due) update_hover_keys(runtime, std::move(c.key), c.hovered);
  if (!due.empty()) rearm_hover_wake(runtime, now);
}

void drop_stale_hover(WindowRuntimeCore& runtime, const RetainedNode& leaving) {
  const std::string& key = leaving.path;
  const auto take_first = [&](std::vector<std::string>& list) {
    const auto at = std::find(list.begin(), list.end(), key);
    if (at == list.end()) return false;
    list.erase(at);
    return true;
  };
  const bool was_hovered = take_first(runtime.hub.hovered_keys);
  const bool was_reported = take_first(runtime.pointer.reported_hover_keys);
  // The hover levels of what stays follow in the next frame.
  if (was_hovered || was_reported) runtime.frame.commit_repair = true;
  drop_pending(runtime, key);
  std::erase_if(runtime.pointer.hover_handlers,
                [&](const auto& entry) { return entry.first == key; });
  const ElementProps* props = leaving.props.get();
  if (!props || !props->on_hover_change) return;
  const bool delayed = props->hover_delay_in != 0 || props->hover_delay_out != 0;
  if (!(delayed ? was_reported : was_hovered)) return;
  runtime.hub.orphan_hover_handlers.emplace_back(key, props->on_hover_change);
  push_input_record(runtime.pending_input, input::HoverChange{key, false});
}

bool update_pointer_hover(WindowRuntimeCore& runtime, float x, float y, bool motion_busy) {
  PointerState& p = runtime.pointer;
  if (!motion_busy) p.input_motion = p.moved_while_animating = false;
  std::optional<HoverCandidates> candidates = hover_candidates(runtime);
  auto target = press_target_at(runtime, x, y);
  p.hover_hit = target.has_value();
  const bool frozen =
      hover_frozen_by_motion(runtime, target, candidates ? &*candidates : nullptr, nullptr);
  p.hover_frozen = frozen;
  if (candidates) update_hover_targets(runtime, std::move(candidates->keys), frozen);
  if (frozen) {
    // The hover target stays while things slide under a still pointer.
    if (!runtime.pointer.hover_target) return frozen;
    const auto held = node_index_by_key(runtime, *runtime.pointer.hover_target);
    // A held target that can no longer take hover stays as it was.
    if (held && !held->enabled) return frozen;
    target = held ? std::optional<uint32_t>(held->index) : std::nullopt;
  }
  if (target) {
    const std::string& key = runtime.tree.nodes[*target].path;
    if (runtime.pointer.hover_target == key) return frozen;
    runtime.pointer.hover_target = key;
    push_input_record(runtime.pending_input, input::Hover{key});
  } else {
    if (!runtime.pointer.hover_target) return frozen;
    runtime.pointer.hover_target.reset();
  }
  hover_focus(runtime, target);
  return frozen;
}

void refresh_hover(WindowRuntimeCore& runtime) {
  std::optional<HoverCandidates> candidates = hover_candidates(runtime);
  if (!candidates) return;
  PointerState& p = runtime.pointer;
  std::optional<uint32_t> target;
  if (p.pointer_position && !p.capture && !p.input_motion)
    target = press_target_at(runtime, (*p.pointer_position)[0], (*p.pointer_position)[1]);
  // Stored, so that a flag left from before the pointer went cannot hold a
  // hover fill on after it.
  p.hover_frozen = hover_frozen_by_motion(runtime, target, &*candidates, nullptr);
  update_hover_targets(runtime, std::move(candidates->keys), p.hover_frozen);
}

void paint_hover_focus(WindowRuntimeCore& runtime, float x, float y) {
  PointerState& p = runtime.pointer;
  if (p.moved_while_animating && !motion_moves_geometry(runtime)) p.moved_while_animating = false;
  refresh_hover(runtime);
  p.hover_hit = press_target_at(runtime, x, y).has_value();
}

bool hover_target_stale(const WindowRuntimeCore& runtime) {
  const PointerState& p = runtime.pointer;
  if (p.capture) return false;
  // The motion's own hover evaluation found nothing under the pointer.
  if (!p.hover_hit) return runtime.pointer.hover_target.has_value();
  const auto& at = runtime.pointer.pointer_position;
  const auto target = at ? press_target_at(runtime, (*at)[0], (*at)[1]) : std::nullopt;
  if (!target) return runtime.pointer.hover_target.has_value();
  return runtime.pointer.hover_target != runtime.tree.nodes[*target].path;
}

std::optional<bool> paint_hover_step(WindowRuntimeCore& runtime, bool motion_busy) {
  apply_due_hover_changes(runtime, frame_clock_now(runtime));
  const auto& at = runtime.pointer.pointer_position;
  if (!at) return std::nullopt;
  return update_pointer_hover(runtime, (*at)[0], (*at)[1], motion_busy);
}

}  // namespace oskel
