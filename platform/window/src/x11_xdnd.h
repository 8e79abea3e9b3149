#pragma once
// The target side of XDND: files dragged from other clients over a window.

#include <string>
#include <string_view>
#include <vector>

#include "uri_list.h"
#include "x11_window.h"

namespace kiv::window::detail {

// Handles an Xdnd* client message addressed to `window`; false when the
// message is not one of them.
bool handle_xdnd_message(X11Shared& shared, X11Window& window, const XClientMessageEvent& message,
                         std::vector<WindowEventData>& out);
// The answer to the uri-list request of a drag.
void handle_xdnd_selection(X11Shared& shared, X11Window& window, const XSelectionEvent& event,
                           std::vector<WindowEventData>& out);

}  // namespace kiv::window::detail
