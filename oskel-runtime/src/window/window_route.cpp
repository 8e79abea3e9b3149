/*
 * Switches the window's route key and, when a route was set before, clears what belonged to it:
 * focus, hover and the scroll state of nodes under its key. RoutePin holds the pinned flag for a
 * scope.
 */
#include "oskel-runtime/window_route.h"

#include "oskel-runtime/focus.h"
#include "oskel-runtime/hover.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

namespace {

bool inside_keyed(const NodeList& nodes, uint32_t index, std::string_view key) {
  for (std::optional<uint32_t> i = index; i; i = nodes[*i].parent)
    if (nodes[*i].key == key) return true;
  return false;
}

void drop_route_scrolls(WindowRuntimeCore& runtime, std::string_view route) {
  const NodeList& nodes = runtime.tree.nodes;
  for (uint32_t i = 0; i < nodes.size(); ++i)
    if (inside_keyed(nodes, i, route)) {
      runtime.scroll.viewports.erase(nodes[i].node_id);
      runtime.scroll.scroll_states.erase(nodes[i].node_id);
    }
}

}  // namespace

bool runtime_set_route(WindowRuntimeCore& runtime, std::optional<std::string_view> route) {
  std::optional<std::string>& current = runtime.route.key;
  if (current == route) return false;
  // Going from no route to a first one clears nothing and leaves the tree as it is.
  if (current) {
    focus_element(runtime, std::nullopt);
    update_hover_targets(runtime, {}, false);
    runtime.pointer.hover_target.reset();
    // Matches nodes by the old key, so it must run before current is overwritten.
    drop_route_scrolls(runtime, *current);
    runtime.tree.dirty = 1;
  }
  current = route ? std::optional<std::string>(*route) : std::nullopt;
  return true;
}

RoutePin::RoutePin(WindowRoute& route, bool pin) : m_route(route), m_before(route.pinned) {
  if (pin) m_route.pinned = true;
}

// Puts back the value found at construction, so an inner pin that ends leaves an outer one in
// force.
RoutePin::~RoutePin() {
  m_route.pinned = m_before;
}

}  // namespace oskel
