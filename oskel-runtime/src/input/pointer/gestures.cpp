/*
 * Carries pinch, rotation and double-tap gestures from the pointer to canvas handlers in two
 * stages. The queue functions find the node under the point, collect the paths of it and its
 * ancestors that handle the gesture, innermost first, and push one input record. dispatch_gesture
 * later looks those paths up in the tree of that moment and offers the gesture to each in turn
 * until a handler returns true.
 */
#include "oskel-runtime/gestures.h"

#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/hit_test.h"
#include "scroll/scroll_anchoring.h"

namespace oskel {

// True also means that props and canvas are set, which dispatch_gesture relies on when it copies
// the canvas and calls the slot.
bool has_canvas_slot(const RetainedNode& node, GestureSlot slot) {
  if (!node.props || !node.props->canvas) return false;
  const CanvasHandlers& c = *node.props->canvas;
  switch (slot) {
    case GestureSlot::scroll:
      return bool(c.scroll);
    case GestureSlot::pinch:
      return bool(c.pinch);
    case GestureSlot::rotation:
      return bool(c.rotation);
    case GestureSlot::double_tap:
      return bool(c.double_tap);
  }
  return false;
}

bool is_scroll_view(const RetainedNode& node) {
  return node.rare_or_empty().scroll_mode != ScrollMode::none;
}

// Finds the topmost hit region first, then the last scroll view in the list that contains the
// point. The scroll view wins if no region was hit or if it lies below the hit node: with node 4
// hit and scroll view 7 whose parents are 5 and 4, the result is 7; if its parents do not lead to
// 4, the result stays 4.
std::optional<uint32_t> pointer_start_node(const WindowRuntimeCore& runtime, float x, float y) {
  std::optional<uint32_t> hit;
  const auto& regions = runtime.paint.hit_regions;
  for (auto it = regions.rbegin(); it != regions.rend() && !hit; ++it) {
    const auto index = runtime.tree.id_to_index.find(it->node_id);
    if (index && *index < runtime.tree.nodes.size() && hit_test_node(runtime, *index, x, y))
      hit = index;
  }
  for (uint32_t i = static_cast<uint32_t>(runtime.tree.nodes.size()); i-- > 0;) {
    if (!is_scroll_view(runtime.tree.nodes[i]) || node_excluded(runtime, i) ||
        !hit_test_node(runtime, i, x, y)) {
      continue;
    }
    if (!hit) return i;
    for (auto p = runtime.tree.nodes[i].parent; p; p = runtime.tree.nodes[*p].parent) {
      if (*p == *hit) return i;
    }
    // Just one scroll view under the point is compared with the hit; those earlier in the list are
    // not tried.
    break;
  }
  return hit;
}

namespace {

bool queue_gesture(WindowRuntimeCore& runtime, GestureSlot slot, GestureEvent event) {
  std::vector<std::string> candidates = gesture_candidates(runtime, event.x, event.y, slot);
  if (candidates.empty()) return false;
  push_input_record(runtime.pending_input, input::Gesture{std::move(candidates), event});
  return true;
}

}  // namespace

std::vector<std::string> gesture_candidates(const WindowRuntimeCore& runtime, float x, float y,
                                            GestureSlot slot) {
  std::vector<std::string> keys;
  for (auto i = pointer_start_node(runtime, x, y); i; i = runtime.tree.nodes[*i].parent) {
    // An excluded node ends the walk instead of being skipped, so its ancestors get no gesture,
    // while candidates found below it stay.
    if (node_excluded(runtime, *i)) break;
    if (has_canvas_slot(runtime.tree.nodes[*i], slot)) keys.push_back(runtime.tree.nodes[*i].path);
  }
  return keys;
}

bool queue_pinch(WindowRuntimeCore& runtime, float delta, float x, float y, GesturePhase phase) {
  return queue_gesture(runtime, GestureSlot::pinch,
                       {GestureEvent::Kind::pinch, delta, x, y, phase});
}

bool queue_rotation(WindowRuntimeCore& runtime, float delta, float x, float y, GesturePhase phase) {
  return queue_gesture(runtime, GestureSlot::rotation,
                       {GestureEvent::Kind::rotation, delta, x, y, phase});
}

bool queue_double_tap(WindowRuntimeCore& runtime, float x, float y) {
  // A tap has no amount or progress, so the delta is 0 and the phase fixed; dispatch hands its
  // handler just the point.
  return queue_gesture(runtime, GestureSlot::double_tap,
                       {GestureEvent::Kind::double_tap, 0, x, y, GesturePhase::began});
}

bool dispatch_gesture(WindowRuntimeCore& runtime, const input::Gesture& record,
                      WindowRequests& requests) {
  clear_scroll_requests(runtime);
  const GestureEvent& e = record.event;
  const GestureSlot slot = e.kind == GestureEvent::Kind::pinch      ? GestureSlot::pinch
                           : e.kind == GestureEvent::Kind::rotation ? GestureSlot::rotation
                                                                    : GestureSlot::double_tap;
  for (const std::string& key : record.candidates) {
    std::optional<uint32_t> found;
    for (uint32_t i = 0; i < runtime.tree.nodes.size() && !found; ++i) {
      // Exclusion is tested again because the tree, the modal scope or an exit may have changed
      // since the record was queued.
      if (runtime.tree.nodes[i].path == key && !node_excluded(runtime, i)) found = i;
    }
    if (!found || !has_canvas_slot(runtime.tree.nodes[*found], slot)) continue;
    const CanvasHandlers canvas =
        *runtime.tree.nodes[*found].props->canvas;  // slots may be replaced
    const auto local = pointer_local_position(runtime, *found, e.x, e.y);
    HandlerContext context{&requests};
    StateAccess access{
        runtime.hub.app_state, runtime.hub.secondary_state, {Point{local[0], local[1]}}, &context};
    bool taken = false;
    if (slot == GestureSlot::double_tap) {
      taken = canvas.double_tap(access, context, Point{local[0], local[1]});
    } else {
      const GestureStep step{e.delta, {local[0], local[1]}, e.phase};
      taken = slot == GestureSlot::pinch ? canvas.pinch(access, context, step)
                                         : canvas.rotation(access, context, step);
    }
    if (taken) return true;
    // A handler that declined may have set the flag; clearing it lets the next candidate start
    // without it.
    requests.dispatch_flag = false;
  }
  return false;
}

}  // namespace oskel
