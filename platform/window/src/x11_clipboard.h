#pragma once
// The clipboard over X11 selections (ICCCM): CLIPBOARD and PRIMARY, the
// targets TARGETS, MULTIPLE, TIMESTAMP, UTF8_STRING, STRING, text/html,
// image/png and text/uri-list, INCR transfers both ways, and SAVE_TARGETS to
// a clipboard manager at the end.

#include <memory>

#include "clipboard_backend.h"

namespace kiv::window::detail {

// Connects to the X server of DISPLAY with a window of its own.
Result<std::unique_ptr<ClipboardBackend>> open_x11_clipboard();

}  // namespace kiv::window::detail
