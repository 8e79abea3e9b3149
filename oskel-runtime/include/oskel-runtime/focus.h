#pragma once
// Moving keyboard focus, and the focus repair the commit calls.

#include <optional>
#include <string_view>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Moves keyboard focus to the node with this path, or clears it, and sets
// whether focus shows (rings show only after keyboard navigation). A real
// move also ends link focus, drops a text selection the new focus leaves
// behind (always for keyboard moves; for others only when a text field
// takes focus), sends the element losing focus the cleared key signal, and
// has the host re-send the input method's state. Every text field's model
// learns whether it holds focus. True when the view must be built again.
bool focus_element(WindowRuntimeCore& runtime, std::optional<std::string_view> path, bool visible);
// The same, keeping whether focus shows.
bool focus_element(WindowRuntimeCore& runtime, std::optional<std::string_view> path);

// Whether the motion scene shows the node and every ancestor: a node it
// dropped is on its way out even before the node list catches up, and with
// no scene at all nothing is shown.
bool node_shown_to_root(const WindowRuntimeCore& runtime, uint32_t index);
// The first node with this path that stays: not inside a leaving subtree,
// and shown by the motion scene together with every ancestor.
std::optional<uint32_t> node_by_key(const WindowRuntimeCore& runtime, std::string_view path);
// The first node with this path, leaving or not.
std::optional<uint32_t> first_node_with_path(const NodeList& nodes, std::string_view path);

// Focus repair after a commit, with the new nodes installed and the
// previous ones (`previous_live` of them live) still at hand: a gone element
// hands focus to its successor, a field newly asking for focus takes it,
// focus on what is gone or hidden moves to a field holding focus or clears;
// modal scopes whose element is gone give focus back to what held it when
// they opened, an open modal scope takes the pointer's hold and keeps focus
// inside, a group's focus follows its selected member, and dismissed claims
// end once their model is gone or shown again.
void repair_focus(WindowRuntimeCore& runtime, const NodeList& previous, uint32_t previous_live);

}  // namespace oskel
