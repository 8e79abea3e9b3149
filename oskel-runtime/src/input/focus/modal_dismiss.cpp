/*
 * Closes a modal scope through its element's dismiss handler and works out, from the current tree,
 * which nodes the open scope covers. Both dismiss paths clear focus first and then run the handler
 * with a requests object. The scope start and mask written here are what node_can_focus and
 * enter_modal_scope confine focus with.
 */
#include "input/focus/modal_dismiss.h"

#include <algorithm>

#include "input/held_actions.h"
#include "input/keys/key_steps.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"

namespace oskel {

bool dismiss_modal_scope(WindowRuntimeCore& runtime, bool repeat, WindowRequests& requests) {
  if (!runtime.focus.modal_root || *runtime.focus.modal_root >= runtime.tree.nodes.size())
    return false;
  const RetainedNode& scope = runtime.tree.nodes[*runtime.focus.modal_root];
  if (!scope.props || !scope.props->on_dismiss) return false;
  // A held key counts as taken but does not run the handler again.
  if (repeat) return true;
  // The handler may change the tree; it runs on its own reference.
  const EventHandler dismiss = scope.props->on_dismiss;
  focus_element(runtime, std::nullopt);
  call_press_handler(runtime, dismiss, {}, requests);
  return true;
}

bool apply_dismiss_record(WindowRuntimeCore& runtime, const std::string& key,
                          WindowRequests& frame) {
  const auto index = live_node_by_path(runtime, key);
  if (!index) return false;
  const RetainedNode& node = runtime.tree.nodes[*index];
  // Held by value, so the handler can change the tree without pulling its own action away.
  std::optional<EventHandler> dismiss = element_dismiss_action(node.props.get());
  if (!dismiss) return false;
  focus_element(runtime, std::nullopt);
  WindowRequests requests = window_requests_new(runtime);
  call_press_handler(runtime, *dismiss, {}, requests);
  merge_window_requests(frame, std::move(requests));
  return true;
}

void track_modal_scope(WindowRuntimeCore& runtime) {
  runtime.focus.modal_scope_start.reset();
  runtime.focus.modal_scope_mask.clear();
  const auto count = static_cast<uint32_t>(runtime.tree.nodes.size());
  // Walks from the end, so of several open dialogs the last in node order wins.
  for (uint32_t i = count; i-- > 0;) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.taken || !node.props || !node.props->on_dismiss) continue;
    // A closing dialog confines nothing while its exit plays out.
    if (is_in_exiting_subtree(runtime, i) || !node_shown_to_root(runtime, i)) continue;
    runtime.focus.modal_scope_start = i;
    std::vector<uint8_t>& mask = runtime.focus.modal_scope_mask;
    mask.assign(count, 0);
    // With 10 nodes and the dialog at 6, entries 6 to 9 become 1, including later nodes that are
    // not its descendants.
    std::fill(mask.begin() + i, mask.end(), 1);
    // A pop-over anchored to the dialog belongs to it wherever it sits.
    mark_attached_nodes(runtime, mask);
    return;
  }
}

}  // namespace oskel
