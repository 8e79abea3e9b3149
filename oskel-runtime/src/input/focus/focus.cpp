#include "oskel-runtime/focus.h"

#include <algorithm>

#include "commit/element_path.h"
#include "input/focus/field_focus.h"
#include "input/focus/focus_handoff.h"
#include "input/focus/modal_dismiss.h"
#include "oskel-motion/scene.h"
#include "oskel-motion/stop.h"
#include "oskel-runtime/apply_requests.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/selected_text.h"

namespace oskel {

namespace {

// A shown node with a text field, or a field a virtual list carries for a
// row it left unrealised.
bool names_text_field(const WindowRuntimeCore& runtime, std::string_view path) {
  if (const auto index = node_by_key(runtime, path);
      index && runtime.tree.nodes[*index].edit_binding)
    return true;
  return runtime.focus.detached_text_fields.contains(std::string(path));
}

// Moving focus elsewhere drops a text selection outside the new focus when
// the keyboard moved it, or when a text field takes it; a click on a plain
// button keeps it.
void drop_selection_for(WindowRuntimeCore& runtime, std::string_view path, bool visible) {
  const auto anchor = resolve_anchor_node(runtime);
  if (!anchor || runtime.tree.nodes[*anchor].path == path) return;
  if (!visible && !names_text_field(runtime, path)) return;
  clear_window_selection(runtime);
}

// The element losing focus hears every key go up; true when it took that.
bool release_keys_of(WindowRuntimeCore& runtime) {
  KeyState& k = runtime.keys;
  if (k.releasing_keys || !runtime.focus.focused_path) return false;
  WindowRequests requests = window_requests_new(runtime);
  k.releasing_keys = true;
  const bool taken = send_key_signal(runtime, KeySignal::cleared(), requests);
  apply_handler_requests(runtime, requests);
  k.releasing_keys = false;
  merge_window_requests(runtime.requests, std::move(requests));
  return taken;
}

// The playground's controls slot shows keyboard focus while focus is on
// the slot itself and the pointer's hover did not put it there.
void note_focused_slot(WindowRuntimeCore& runtime) {
  std::optional<bool>& slot = runtime.tooling.focused_slot;
  if (!slot) return;
  const std::optional<std::string>& path = runtime.focus.focused_path;
  bool on = false;
  if (path && !runtime.focus.pointer_focus) {
    if (const auto index = first_node_with_path(runtime.tree.nodes, *path)) {
      const std::optional<std::string>& key = runtime.tree.nodes[*index].key;
      on = key && key->starts_with(kPlaygroundSlotPrefix);
    }
  }
  if (std::exchange(*slot, on) != on) runtime.frame.needs_frame = true;
}

}  // namespace

bool focus_element(WindowRuntimeCore& runtime, std::optional<std::string_view> path) {
  return focus_element(runtime, path, runtime.focus.focus_visible);
}

bool focus_element(WindowRuntimeCore& runtime, std::optional<std::string_view> path, bool visible) {
  cache_layer_check_key(runtime.paint.layer_cache, path);
  const bool changes = runtime.focus.focused_path.has_value() != path.has_value() ||
                       (path && *runtime.focus.focused_path != *path);
  bool result = false;
  if (changes) {
    // The input method starts over at the new focus; link focus ends.
    KeyState& k = runtime.keys;
    k.text_input_area.reset();
    k.input_method_resend = true;
    k.link_focus = false;
    // Focus is no longer the pointer's; a hover focus sets it again.
    runtime.focus.pointer_focus = false;
    if (path) drop_selection_for(runtime, *path, visible);
    result = release_keys_of(runtime);
  }
  // Every field's model says whether it holds focus, also when focus stays.
  std::optional<std::string> next;
  if (path) next = std::string(*path);
  result = write_field_focus(runtime, next) || result;
  runtime.focus.focused_path = std::move(next);
  runtime.focus.focus_visible = visible;
  if (runtime.focus.focused_path) runtime.focus.last_focused_path = runtime.focus.focused_path;
  note_focused_slot(runtime);
  // A playground around the window shows where the keyboard went, also
  // when a press moved focus rather than a key.
  if (changes && runtime.tooling.playground_focus_moved) runtime.tooling.playground_focus_moved();
  return result;
}

bool node_shown_to_root(const WindowRuntimeCore& runtime, uint32_t index) {
  for (std::optional<uint32_t> at = index; at; at = runtime.tree.nodes[*at].parent) {
    if (!scene_node_index(runtime.motion, runtime.tree.nodes[*at].node_id)) return false;
  }
  return true;
}

std::optional<uint32_t> node_by_key(const WindowRuntimeCore& runtime, std::string_view path) {
  const NodeList& nodes = runtime.tree.nodes;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    const RetainedNode& node = nodes[i];
    if (node.taken || node.path != path) continue;
    if (!is_in_exiting_subtree(runtime, i) && node_shown_to_root(runtime, i)) return i;
  }
  return std::nullopt;
}

std::optional<uint32_t> first_node_with_path(const NodeList& nodes, std::string_view path) {
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].taken && nodes[i].path == path) return i;
  }
  return std::nullopt;
}

namespace {

// Closing scopes whose element is gone, top first: each gives focus back to
// what held it when it opened when focus was in it, gone or none.
void close_modal_scopes(WindowRuntimeCore& runtime) {
  auto& scopes = runtime.focus.modal_scope_stack;
  while (!scopes.empty()) {
    if (node_by_key(runtime, scopes.back().scope_path)) return;
    FocusScopeEntry entry = std::move(scopes.back());
    scopes.pop_back();
    const auto& focused = runtime.focus.focused_path;
    const bool restore =
        !focused || path_is_inside(*focused, entry.scope_path) || !node_by_key(runtime, *focused);
    if (!restore) continue;
    if (!entry.saved_focus || !node_by_key(runtime, *entry.saved_focus)) {
      focus_element(runtime, std::nullopt);
    } else {
      focus_element(runtime, *entry.saved_focus);
    }
  }
}

// The first node with the path lies inside the open scope and takes input.
bool inside_modal_scope(const WindowRuntimeCore& runtime, const std::optional<std::string>& path) {
  if (!path) return false;
  const auto node = first_node_with_path(runtime.tree.nodes, *path);
  return node && !runtime.tree.nodes[*node].inert &&
         *node < runtime.focus.modal_scope_mask.size() && runtime.focus.modal_scope_mask[*node];
}

// An open modal scope is entered once, remembering where focus goes back
// to, and from then on keeps focus inside.
void enter_modal_scope(WindowRuntimeCore& runtime) {
  if (!runtime.focus.modal_scope_start) return;
  if (*runtime.focus.modal_scope_start >= runtime.tree.nodes.size()) {
    misuse_stop("focus repair: the modal scope is outside the node list");
  }
  const std::string scope = runtime.tree.nodes[*runtime.focus.modal_scope_start].path;
  const bool open =
      std::any_of(runtime.focus.modal_scope_stack.begin(), runtime.focus.modal_scope_stack.end(),
                  [&](const FocusScopeEntry& e) { return e.scope_path == scope; });
  if (!open) {
    // Focus that moved into the scope in this very commit goes back to
    // where it was before.
    std::optional<std::string> saved = inside_modal_scope(runtime, runtime.focus.focused_path)
                                           ? runtime.focus.focus_at_commit_start
                                           : runtime.focus.focused_path;
    runtime.focus.modal_scope_stack.push_back({scope, std::move(saved)});
    // What the pointer held outside the scope lets go.
    PointerState& pointer = runtime.pointer;
    pointer.capture.reset();
    pointer.capture_pressed = false;
    pointer.pressed_inside = false;
    pointer.hover_target.reset();
    pointer.interaction_keys = {};
  }
  if (runtime.focus.focused_path && inside_modal_scope(runtime, runtime.focus.focused_path)) return;
  // The scope's first Tab stop: a group inside it counts by its current member.
  const std::vector<uint32_t> order = focus_order(runtime);
  if (!order.empty()) {
    focus_element(runtime, runtime.tree.nodes[order.front()].path);
  } else {
    focus_element(runtime, scope);
  }
}

}  // namespace

void repair_focus(WindowRuntimeCore& runtime, const NodeList& previous, uint32_t previous_live) {
  collect_detached_text_fields(runtime);
  claim_field_focus(runtime, focus_handoff_target(runtime, previous, previous_live));
  track_modal_scope(runtime);
  close_modal_scopes(runtime);
  enter_modal_scope(runtime);
  follow_group_default(runtime);
  drop_shown_dismissed_claims(runtime);
}

}  // namespace oskel
