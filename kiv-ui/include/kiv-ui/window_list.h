#pragma once
// The open windows of this UI thread, by key, so that the always-on-top
// setting reaches every one of them.

#include <memory>
#include <string>

#include "oskel-app/window_handle.h"

namespace kiv::ui {

// Sends the flag to the window (queued in the handle until it opens) and
// lists the handle, replacing a handle listed under the same key.
void register_window(const std::shared_ptr<oskel::WindowHandle>& handle, const std::string& key,
                     bool always_on_top);

// Sends the flag to every listed window, in list order.
void broadcast_window_flag(bool always_on_top);

// The keys listed on this thread, in order (for tests and diagnostics).
std::vector<std::string> registered_window_keys();

}  // namespace kiv::ui
