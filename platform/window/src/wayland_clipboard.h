#pragma once
// The clipboard over Wayland's data-control protocols (ext-data-control-v1,
// else wlr-data-control-unstable-v1): a client without a surface that reads
// and sets the seat's selections. Wayland has no clipboard manager
// hand-over; what we own ends with the connection.

#include <memory>

#include "clipboard_backend.h"

namespace kiv::window::detail {

// Connects to the compositor of WAYLAND_DISPLAY; fails when it offers
// neither protocol (Weston, GNOME).
Result<std::unique_ptr<ClipboardBackend>> open_wayland_clipboard();

}  // namespace kiv::window::detail
