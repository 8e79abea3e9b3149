#pragma once
// Links inside a text taking effect: a clicked link, or the link that has
// keyboard focus, calls its text's link handler with the link's target.
// The keyboard's link focus lives in the window's key state: while it is
// on, the focused text's current link is the item Tab steps through and
// Enter, Space and the context-menu key act on.

#include <cstdint>
#include <optional>
#include <string_view>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Calls the link handler of the live text at `path` with link `link`'s
// target; false when there is no such text, link or handler. A handler that
// declines marks `requests` as declined (its dispatch flag).
bool activate_link(WindowRuntimeCore& runtime, std::string_view path, uint64_t link,
                   WindowRequests& requests);
// The same with the secondary link handler and the window point.
bool activate_link_secondary(WindowRuntimeCore& runtime, std::string_view path, uint64_t link,
                             Point at, WindowRequests& requests);

// The node's current link while the keyboard's link focus is on and the
// link exists; none otherwise.
std::optional<uint32_t> current_link_of(const WindowRuntimeCore& runtime, uint32_t node);
// Activates the node's current link; true for an existing current link even
// when its text has no handler (the key still counts as taken).
bool activate_focused_link(WindowRuntimeCore& runtime, uint32_t node, WindowRequests& requests);

// The number of links of a node's text (0 without text).
uint32_t link_count(const RetainedNode& node);

}  // namespace oskel
