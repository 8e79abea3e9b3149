/*
 * Sets the focused path and brings it back in line after the tree changed. repair_focus first lets
 * fields claim focus and tracks the modal scope, then closes scopes whose element is gone, and
 * last pulls focus into the active trap. Open scopes form a stack, each entry remembering where
 * focus returns to.
 */
#include "oskel-runtime/focus.h"

#include <algorithm>

#include "field_focus.h"
#include "modal_dismiss.h"
#include "oskel-motion/stop.h"
#include "oskel-runtime/element_path.h"
#include "oskel-runtime/focus_order.h"

namespace oskel {

bool focus_element(WindowRuntimeCore& runtime, std::optional<std::string_view> path) {
  if (!path) {
    // `last_focused_path` is left alone, so the element focused last is still known after a clear.
    runtime.focused_path.reset();
  } else {
    runtime.focused_path = std::string(*path);
    runtime.last_focused_path = runtime.focused_path;
  }
  // Every field's model says whether it holds focus, also when focus stays.
  return write_field_focus(runtime, runtime.focused_path);
}

std::optional<uint32_t> node_by_key(const NodeList& nodes, std::string_view path) {
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    // Taken nodes are passed over, and the first match in list order wins.
    if (!nodes[i].taken && nodes[i].path == path) return i;
  }
  return std::nullopt;
}

std::vector<uint32_t> focus_candidates(const WindowRuntimeCore&) {
  return {};
}

namespace {

// Closing scopes whose element is gone, top first.
void unwind_scopes(WindowRuntimeCore& runtime) {
  auto& scopes = runtime.focus_scopes;
  while (!scopes.empty()) {
    // Only the top of the stack is tested; a scope below one that still stands waits until that
    // one closes.
    if (node_by_key(runtime.nodes, scopes.back().scope_path)) return;
    FocusScopeEntry entry = std::move(scopes.back());
    scopes.pop_back();
    const auto& focused = runtime.focused_path;
    // Focus moves only if there is none, it lay in the closing scope, or its element is gone.
    // Focus that already rests on a living element elsewhere stays there.
    const bool restore = !focused || path_is_inside(*focused, entry.scope_path) ||
                         !node_by_key(runtime.nodes, *focused);
    if (!restore) continue;
    if (!entry.restore_key || !node_by_key(runtime.nodes, *entry.restore_key)) {
      focus_element(runtime, std::nullopt);
    } else {
      focus_element(runtime, *entry.restore_key);
    }
  }
}

bool inside_trap(const WindowRuntimeCore& runtime, const std::optional<std::string>& path) {
  if (!path) return false;
  const auto node = node_by_key(runtime.nodes, *path);
  // An inert node does not count as inside, so focus on one is moved.
  return node && !runtime.nodes[*node].inert && *node < runtime.trap_mask.size() &&
         runtime.trap_mask[*node];
}

// An active trap opens once (remembering where focus goes back to) and then
// keeps focus inside.
void keep_focus_in_trap(WindowRuntimeCore& runtime) {
  if (!runtime.focus_trap) return;
  if (*runtime.focus_trap >= runtime.nodes.size()) {
    misuse_stop("focus repair: the focus trap is outside the node list");
  }
  const std::string scope = runtime.nodes[*runtime.focus_trap].path;
  // A scope already on the stack is not pushed again, so later repairs keep the first return path.
  const bool open = std::any_of(runtime.focus_scopes.begin(), runtime.focus_scopes.end(),
                                [&](const FocusScopeEntry& e) { return e.scope_path == scope; });
  if (!open) {
    std::optional<std::string> restore;
    if (runtime.focused_path) {
      // Focus may already be inside when the trap opens. Returning there after it closes would
      // lead nowhere, so the focus from the start of the commit is remembered.
      restore = inside_trap(runtime, runtime.focused_path) ? runtime.focus_at_commit_start
                                                           : runtime.focused_path;
    }
    runtime.focus_scopes.push_back({scope, std::move(restore)});
    runtime.interaction_keys = {};
  }
  if (runtime.focused_path && inside_trap(runtime, runtime.focused_path)) return;
  const std::vector<uint32_t> candidates = focus_order(runtime);
  if (!candidates.empty()) {
    focus_element(runtime, runtime.nodes[candidates.front()].path);
  } else {
    // With nothing to focus inside, the trap's own element takes the focus, which keeps it from
    // staying outside.
    focus_element(runtime, scope);
  }
}

}  // namespace

void repair_focus(WindowRuntimeCore& runtime) {
  claim_field_focus(runtime);
  track_modal_scope(runtime);
  unwind_scopes(runtime);
  keep_focus_in_trap(runtime);
}

}  // namespace oskel
