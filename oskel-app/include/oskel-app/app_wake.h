#pragma once
// What the application wake does when no window is on screen afterwards:
// bring one back. The first visible minimised window; else the visible
// window used most recently (the later one on equal times); else the first
// visible window that keeps the loop alive; else none.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "window/event_loop.h"

namespace oskel {

struct WakeWindowState {
  bool visible = false;  // not closed or hidden
  bool shown = false;    // has an OS window that is not minimised
  bool minimized = false;
  std::optional<std::uint64_t> last_active;
  bool keeps_loop_alive = false;
};

// Slots may be empty (closed windows keep their index).
std::optional<std::size_t> window_to_activate(
    const std::vector<std::optional<WakeWindowState>>& windows);

// The pair of callbacks a window's services use to bring the event loop
// back to it: the first posts a wake (run posted work), the second a redraw.
// After the loop has ended a call does nothing.
struct WindowWakeCallbacks {
  std::function<void()> wake;
  std::function<void()> redraw;
};
WindowWakeCallbacks window_wake_callbacks(kiv::window::EventProxy proxy, std::uint64_t window);

}  // namespace oskel
