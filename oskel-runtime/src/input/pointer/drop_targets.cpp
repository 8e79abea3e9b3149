/*
 * Finds the node that takes a file drag and tells its handlers about hovering, moving and
 * dropping. The file_* functions run as the drag is reported: they update the shared FileDragState
 * and queue records, without calling hover, move or drop handlers. dispatch_drop_files then takes
 * each record and calls those handlers. Both sides use drop_target_search, so they pick targets by
 * the same rules. In the shared state, current_target is the last target found, while hovered is
 * the one whose handlers were last told.
 */
#include "oskel-runtime/drop_targets.h"
#include "oskel-runtime/playground_stage.h"

#include "oskel-runtime/focus.h"
#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/input_trace.h"

namespace oskel {

namespace {

using Target = std::optional<std::pair<std::string, bool>>;

const DropTarget* target_of(const RetainedNode& node) {
  return node.props && node.props->drop_target ? node.props->drop_target.get() : nullptr;
}

// The node's answer to these items, or nothing when the search should go on to its parent. Refused
// items make a hit only if the node has a callback for refusal; without one it is passed over. An
// empty item list never hits.
std::optional<DropTargetHit> candidate(const WindowRuntimeCore& runtime, uint32_t index,
                                       const std::vector<std::string>& items) {
  if (node_excluded(runtime, index)) return std::nullopt;
  const DropTarget* target = target_of(runtime.tree.nodes[index]);
  if (!target) return std::nullopt;
  auto [accepted, refused] = partition_items(*target, items);
  const bool refusing = !refused.empty() && (target->on_drop_rejected || target->on_reject_hover);
  if (accepted.empty() && !refusing) return std::nullopt;
  return DropTargetHit{std::move(accepted), std::move(refused), index};
}

std::optional<DropTargetHit> chain(const WindowRuntimeCore& runtime, std::optional<uint32_t> from,
                                   const std::vector<std::string>& items) {
  for (auto i = from; i; i = runtime.tree.nodes[*i].parent) {
    if (auto hit = candidate(runtime, *i, items)) return hit;
  }
  return std::nullopt;
}

// The default position comes back when there is no point or the node is gone.
DragPosition position_in(const WindowRuntimeCore& runtime, const std::string& key,
                         std::optional<std::array<float, 2>> at) {
  if (!at) return {};
  const auto index = node_by_key(runtime, key);
  if (!index) return {};
  const auto local = pointer_local_position(runtime, *index, (*at)[0], (*at)[1]);
  return {true, {local[0], local[1]}, {(*at)[0], (*at)[1]}};
}

// The result points into the tree's node, so callers copy the handler before running anything that
// may rebuild the tree.
const DropHoverHandler* hover_callback(const WindowRuntimeCore& runtime, const std::string& key,
                                       bool accepts) {
  const auto index = node_by_key(runtime, key);
  if (!index) return nullptr;
  const DropTarget* target = target_of(runtime.tree.nodes[*index]);
  if (!target) return nullptr;
  const DropHoverHandler& h = accepts ? target->on_drop_hover : target->on_reject_hover;
  return h ? &h : nullptr;
}

void notify_hover(WindowRuntimeCore& runtime, const std::string& key, bool accepts, bool entering,
                  const DropHoverHandler& captured, std::optional<std::array<float, 2>> at,
                  WindowRequests& requests) {
  // The node's present handler wins. The captured one stands in when the node or its callback has
  // gone, so a handler told of entering can still be told of leaving.
  const DropHoverHandler* current = hover_callback(runtime, key, accepts);
  const DropHoverHandler handler = current ? *current : captured;
  if (!handler) return;
  trace_input_format(runtime.hub.trace, "{}:{}:{}", accepts ? "drop-hover" : "drop-rejected-hover",
                     entering ? "true" : "false", key);
  if (entering) requests.drag_position = position_in(runtime, key, at);
  HandlerContext context{&requests};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {Point{}}, &context};
  handler(access, context, entering);
  requests.drag_position = {};
}

// Moves the hover to a new target and returns true if it changed, even when no handler was there
// to call. The accepts flag is part of the identity: going from ("a", true) to ("a", false) ends
// on_drop_hover on the node and starts on_reject_hover on it.
bool handle_drag_hover(WindowRuntimeCore& runtime, const Target& target,
                       std::optional<std::array<float, 2>> at, WindowRequests& requests) {
  FileDragState& drag = runtime.pointer.file_drag;
  const bool same =
      (!target && !drag.hovered) || (target && drag.hovered && drag.hovered->key == target->first &&
                                     drag.hovered->accepts == target->second);
  if (same) return false;
  // The stored state is switched before any handler runs, and the old target hears of leaving
  // before the new one hears of entering.
  auto previous = std::exchange(drag.hovered, std::nullopt);
  DropHoverHandler previous_callback = std::exchange(drag.hovered_callback, {});
  if (target) {
    drag.hovered = FileDragState::Hovered{target->first, target->second};
    if (const auto* h = hover_callback(runtime, target->first, target->second))
      drag.hovered_callback = *h;
  }
  if (previous) {
    notify_hover(runtime, previous->key, previous->accepts, false, previous_callback, std::nullopt,
                 requests);
  }
  if (target) {
    const DropHoverHandler captured = drag.hovered_callback;
    notify_hover(runtime, target->first, target->second, true, captured, at, requests);
  }
  return true;
}

bool handle_drag_move(WindowRuntimeCore& runtime, const std::vector<std::string>& items,
                      std::optional<std::array<float, 2>> at, WindowRequests& requests) {
  const auto hit = drop_target_search(runtime, at, items);
  Target target;
  if (hit) target = std::pair{runtime.tree.nodes[hit->index].path, !hit->accepted.empty()};
  // A move record can be dispatched after the drag has ended; it must not bring the cleared target
  // back.
  if (runtime.pointer.file_drag.in_progress) runtime.pointer.file_drag.current_target = target;
  const bool changed = handle_drag_hover(runtime, target, at, requests);
  if (!target || !target->second || !at) return changed;
  // The hover handlers above may have changed the tree, so the node is looked up again by key
  // instead of by the hit's index.
  const auto index = node_by_key(runtime, target->first);
  if (!index) return changed;
  const DropTarget* drop = target_of(runtime.tree.nodes[*index]);
  if (!drop || !drop->on_drag_move) return changed;
  // Copied, since the handler may cause its own node to be rebuilt while it runs.
  const DropMoveHandler handler = drop->on_drag_move;
  trace_input_format(runtime.hub.trace, "drop-move:{}", target->first);
  requests.drag_position = position_in(runtime, target->first, at);
  HandlerContext context{&requests};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {Point{}}, &context};
  const DragPosition position = requests.drag_position;
  handler(access, context, position);
  requests.drag_position = {};
  return true;
}

// Ends the hover, resets the drag state, then delivers the items. One drop can call both
// callbacks: of three files with two accepted, on_drop_files gets two and on_drop_rejected gets
// one. The result is false when no callback ran, as with a node that refuses everything and has
// only on_reject_hover.
bool drop(WindowRuntimeCore& runtime, DropFilesPhase& record, WindowRequests& requests) {
  const auto hit = drop_target_search(runtime, record.position, record.items);
  handle_drag_hover(runtime, std::nullopt, std::nullopt, requests);
  runtime.pointer.file_drag = {};
  if (!hit) return false;
  const std::string key = runtime.tree.nodes[hit->index].path;
  const DropTarget target = *target_of(runtime.tree.nodes[hit->index]);  // callbacks may rebuild it
  requests.drag_position = position_in(runtime, key, record.position);
  HandlerContext context{&requests};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {Point{}}, &context};
  bool called = false;
  if (!hit->accepted.empty() && target.on_drop_files) {
    trace_input_format(runtime.hub.trace, "drop-files:{}:{}", hit->accepted.size(), key);
    target.on_drop_files(access, context, hit->accepted);
    called = true;
  }
  if (!hit->refused.empty() && target.on_drop_rejected) {
    trace_input_format(runtime.hub.trace, "drop-rejected:{}:{}", hit->refused.size(), key);
    target.on_drop_rejected(access, context, hit->refused);
    called = true;
  }
  requests.drag_position = {};
  return called;
}

}  // namespace

// Splits the items in their given order. Without on_drop_files everything is refused; with it but
// no accepts test, everything is accepted.
std::pair<std::vector<std::string>, std::vector<std::string>> partition_items(
    const DropTarget& target, const std::vector<std::string>& items) {
  std::vector<std::string> accepted, refused;
  for (const std::string& item : items) {
    const bool takes = target.on_drop_files && (!target.accepts || target.accepts(item));
    (takes ? accepted : refused).push_back(item);
  }
  return {std::move(accepted), std::move(refused)};
}

// Looks under the point first, then climbs through parents to the nearest node that answers for
// the items. If that finds none, or no position is known, the search starts again from the root
// chosen at the end. A point outside the window finds nothing.
std::optional<DropTargetHit> drop_target_search(const WindowRuntimeCore& runtime,
                                                std::optional<std::array<float, 2>> position,
                                                const std::vector<std::string>& items) {
  if (runtime.tree.nodes.empty()) return std::nullopt;
  std::optional<uint32_t> hit;
  if (position) {
    // The right and bottom edges are outside: x equal to the width misses. The negated form also
    // turns away NaN.
    const float x = (*position)[0], y = (*position)[1];
    if (!(x >= 0 && x < runtime.window.viewport_size[0] && y >= 0 &&
          y < runtime.window.viewport_size[1]))
      return std::nullopt;
    const auto& regions = runtime.paint.hit_regions;
    // Walks backwards so the region added last is tried first.
    for (auto it = regions.rbegin(); it != regions.rend() && !hit; ++it) {
      const auto index = runtime.tree.id_to_index.find(it->node_id);
      if (!index || *index >= runtime.tree.nodes.size() || node_excluded(runtime, *index)) continue;
      if (hit_test_node(runtime, *index, x, y)) hit = index;
    }
    // Drop targets need not be interactive otherwise: the topmost painted
    // node under the point that declares one counts too.
    for (uint32_t i = static_cast<uint32_t>(runtime.tree.nodes.size()); i-- > 0 && !hit;) {
      if (target_of(runtime.tree.nodes[i]) && !node_excluded(runtime, i) &&
          hit_test_node(runtime, i, x, y)) {
        hit = i;
      }
    }
    // With a modal scope open, a point that hits nothing ends the search; it does not fall back to
    // the scope's own target.
    if (hit) {
      if (auto found = chain(runtime, hit, items)) return found;
    } else if (runtime.focus.modal_scope_start) {
      return std::nullopt;
    }
  }
  // The modal scope's start comes first, then the playground stage, then node 0. The empty-tree
  // check at the top keeps that last index valid.
  const uint32_t root =
      runtime.focus.modal_scope_start.value_or(playground_stage_node(runtime).value_or(0));
  return chain(runtime, root, items);
}

std::optional<std::pair<std::string, bool>> drop_target_at(
    const WindowRuntimeCore& runtime, std::optional<std::array<float, 2>> position,
    const std::vector<std::string>& items) {
  const auto hit = drop_target_search(runtime, position, items);
  if (!hit) return std::nullopt;
  return std::pair{runtime.tree.nodes[hit->index].path, !hit->accepted.empty()};
}

void file_drag_moved(WindowRuntimeCore& runtime, std::array<float, 2> position,
                     std::vector<std::string> items) {
  FileDragState& drag = runtime.pointer.file_drag;
  drag.in_progress = true;
  drag.position = position;
  // Copied here because the list itself is moved into the record below.
  drag.items = items;
  // The new move carries its own position, so a later re-evaluation may be queued again.
  drag.reevaluate_pending = false;
  drag.current_target = drop_target_at(runtime, position, drag.items);
  push_input_record(runtime.pending_input,
                    input::DropFiles{{FileDropStep::moved, position, std::move(items)}});
}

// Checks a drag again at a position without new items; true when a record was queued. A changed
// target queues a full move. An unchanged one queues a record only if it accepts, the position
// differs, it has on_drag_move and no re-evaluation is waiting.
bool file_drag_reevaluate(WindowRuntimeCore& runtime, std::array<float, 2> position) {
  FileDragState& drag = runtime.pointer.file_drag;
  if (!drag.in_progress) return false;
  const std::optional<std::array<float, 2>> before = std::exchange(drag.position, position);
  auto target = drop_target_at(runtime, position, drag.items);
  if (target != drag.current_target) {
    drag.current_target = std::move(target);
    push_input_record(runtime.pending_input,
                      input::DropFiles{{FileDropStep::moved, position, drag.items}});
    return true;
  }
  if (!target || !target->second || before == position || drag.reevaluate_pending) return false;
  const auto index = node_by_key(runtime, target->first);
  const DropTarget* drop = index ? target_of(runtime.tree.nodes[*index]) : nullptr;
  if (!drop || !drop->on_drag_move) return false;
  // The record has no position, because dispatch reads the latest from the drag state. Moves from
  // x = 10 to 12 and then 15 before dispatch queue one record, and the handler sees 15.
  drag.reevaluate_pending = true;
  push_input_record(runtime.pending_input,
                    input::DropFiles{{FileDropStep::reevaluate, std::nullopt, {}}});
  return true;
}

void file_dropped(WindowRuntimeCore& runtime, std::optional<std::array<float, 2>> position,
                  std::vector<std::string> items) {
  // Stops re-evaluation at once. The hovered target stays until the record is dispatched, since
  // its handler must still hear of leaving.
  runtime.pointer.file_drag.in_progress = false;
  push_input_record(runtime.pending_input,
                    input::DropFiles{{FileDropStep::dropped, position, std::move(items)}});
}

// Clears the drag's data but not hovered or its callback, which the queued record needs to end the
// hover.
void file_drag_left(WindowRuntimeCore& runtime) {
  FileDragState& drag = runtime.pointer.file_drag;
  drag.in_progress = false;
  drag.position.reset();
  drag.items.clear();
  drag.current_target.reset();
  push_input_record(runtime.pending_input,
                    input::DropFiles{{FileDropStep::left, std::nullopt, {}}});
}

bool dispatch_drop_files(WindowRuntimeCore& runtime, DropFilesPhase& record,
                         WindowRequests& requests) {
  FileDragState& drag = runtime.pointer.file_drag;
  switch (record.phase) {
    case FileDropStep::moved:
      return handle_drag_move(runtime, record.items, record.position, requests);
    case FileDropStep::reevaluate: {
      // Reset before the progress check, so a drag that ended meanwhile does not leave the flag
      // set and block the next re-evaluation.
      drag.reevaluate_pending = false;
      if (!drag.in_progress) return false;
      const std::vector<std::string> items = drag.items;
      return handle_drag_move(runtime, items, drag.position, requests);
    }
    case FileDropStep::dropped:
      return drop(runtime, record, requests);
    case FileDropStep::left:
      break;
  }
  // Reached for a drag that left; true if a target was still hovered.
  return handle_drag_hover(runtime, std::nullopt, std::nullopt, requests);
}

}  // namespace oskel
