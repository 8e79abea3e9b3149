#pragma once
// Which nodes can take keyboard focus and the order Tab visits them: focus
// groups of list kinds collapse into one stop, positive tab indices come
// first, an open modal scope confines everything to itself. Pure queries over the
// current nodes.

#include <cstdint>
#include <optional>
#include <vector>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Visible (it and its ancestors above opacity 0, it with a size), not
// leaving, and inside the open modal scope.
bool node_can_focus(const WindowRuntimeCore& runtime, uint32_t index);
// `focusable`, or a text box bound to an edit model.
bool node_is_focusable(const RetainedNode& node);
bool is_focus_candidate(const WindowRuntimeCore& runtime, uint32_t index);
// Shown as far as focus goes, wherever the active scope is and whether or
// not it is leaving: not disabled, it with a size and opacity, and every
// ancestor with opacity.
bool node_visible_for_focus(const NodeList& nodes, uint32_t index);
// A node at or inside `path` that is shown so and can hold focus.
bool subtree_focus_candidate(const NodeList& nodes, std::string_view path, uint32_t index);
// The nearest strict ancestor marked as a focus group.
std::optional<uint32_t> focus_group_of(const NodeList& nodes, uint32_t index);
// Kinds whose members the arrow keys move between and that mark their
// current member themselves: "list", "tree", "grid", "menu", "listbox".
bool is_composite_kind(const NodeList& nodes, uint32_t index);
std::vector<uint32_t> focus_group_members(const WindowRuntimeCore& runtime, uint32_t group);
// The Tab order of the window.
std::vector<uint32_t> focus_order(const WindowRuntimeCore& runtime);

// Every node that can take focus and is a Tab stop on its own account, in
// Tab order, with focus groups not folded into one stop.
std::vector<uint32_t> focus_candidates(const WindowRuntimeCore& runtime);
// The first live node with this path that is not leaving.
std::optional<uint32_t> live_node_by_path(const WindowRuntimeCore& runtime, std::string_view path);

}  // namespace oskel
