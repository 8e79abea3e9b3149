#include "oskel-runtime/focus.h"

#include "oskel-runtime/element_path.h"

namespace oskel {

bool focus_element(WindowRuntimeCore& runtime, std::optional<std::string_view> path) {
  if (!path) {
    runtime.focused_path.reset();
    return false;
  }
  runtime.focused_path = std::string(*path);
  runtime.last_focused_path = runtime.focused_path;
  return false;
}

std::optional<uint32_t> node_by_key(const NodeList& nodes, std::string_view path) {
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].taken && nodes[i].path == path) return i;
  }
  return std::nullopt;
}

void repair_focus(WindowRuntimeCore& runtime) {
  auto& scopes = runtime.focus_scopes;
  while (!scopes.empty()) {
    if (node_by_key(runtime.nodes, scopes.back().scope_path)) return;
    FocusScopeEntry entry = std::move(scopes.back());
    scopes.pop_back();
    const auto& focused = runtime.focused_path;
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

}  // namespace oskel
