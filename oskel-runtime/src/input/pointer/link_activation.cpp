/*
 * Runs a text's link handlers for the pointer and the keyboard. Both activation functions look the
 * link up by node path and index, copy what they need out of the tree, then call the handler with
 * state access and the caller's request record. Keyboard activation first resolves the current
 * link from the key state, then takes the primary route.
 */
#include "input/pointer/link_activation.h"

#include <string>

#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/input_trace.h"

namespace oskel {

uint32_t link_count(const RetainedNode& node) {
  return node.text ? static_cast<uint32_t>(node.text->links.size()) : 0;
}

namespace {

// The text and target of a link that exists; none otherwise.
const RetainedNode* link_text(const WindowRuntimeCore& runtime, std::string_view path,
                              uint64_t link) {
  const auto index = live_node_by_path(runtime, path);
  if (!index) return nullptr;
  const RetainedNode& node = runtime.tree.nodes[*index];
  // The index is checked here, so callers may index the links directly. The pointer leads into the
  // tree and must not be used once a handler has run.
  return link < link_count(node) ? &node : nullptr;
}

}  // namespace

bool activate_link(WindowRuntimeCore& runtime, std::string_view path, uint64_t link,
                   WindowRequests& requests) {
  const RetainedNode* node = link_text(runtime, path, link);
  if (!node || !node->text->on_link) return false;
  // Copies: the handler may rebuild the text that holds them.
  const std::string target = node->text->links[link].text;
  LinkHandler handler = node->text->on_link;
  trace_input_format(runtime.hub.trace, "link {} {}", path, target);
  HandlerContext cx{&requests};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {}, &cx};
  // A handler that declines still counts as called: the flag carries the refusal and the result
  // stays true.
  if (!handler(access, cx, target)) requests.dispatch_flag = true;
  return true;
}

bool activate_link_secondary(WindowRuntimeCore& runtime, std::string_view path, uint64_t link,
                             Point at, WindowRequests& requests) {
  const RetainedNode* node = link_text(runtime, path, link);
  if (!node || !node->text->on_link_secondary) return false;
  // Copied before the call for the same reason as in activate_link.
  const std::string target = node->text->links[link].text;
  LinkSecondaryHandler handler = node->text->on_link_secondary;
  trace_input_format(runtime.hub.trace, "link secondary {} {}", path, target);
  HandlerContext cx{&requests, at};
  StateAccess access{runtime.hub.app_state, runtime.hub.secondary_state, {at}, &cx};
  if (!handler(access, cx, target, at)) requests.dispatch_flag = true;
  return true;
}

std::optional<uint32_t> current_link_of(const WindowRuntimeCore& runtime, uint32_t node) {
  const KeyState& k = runtime.keys;
  // The stored index can outlast a text that had more links: index 2 in a text with two links
  // yields none.
  if (!k.link_focus || k.current_link >= link_count(runtime.tree.nodes[node])) return std::nullopt;
  return k.current_link;
}

bool activate_focused_link(WindowRuntimeCore& runtime, uint32_t node, WindowRequests& requests) {
  const auto link = current_link_of(runtime, node);
  if (!link) return false;
  // A copy, because activate_link takes a view and still runs the handler while using it.
  const std::string path = runtime.tree.nodes[node].path;
  activate_link(runtime, path, *link, requests);
  return true;
}

}  // namespace oskel
