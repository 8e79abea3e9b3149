#pragma once
// What a backend's windows leave for its loop to deliver: events raised by
// window operations and listeners rather than read from the server, and
// the windows that asked for a redraw.

#include <utility>
#include <vector>

#include "window/events.h"

namespace kiv::window::detail {

struct WindowQueues {
  std::vector<WindowId> redraw_requests;
  // Delivered with the loop's next batch, to windows still alive then.
  std::vector<std::pair<WindowId, WindowEventData>> pending_events;

  void push(WindowId window, WindowEventData data) {
    pending_events.emplace_back(window, std::move(data));
  }
  bool empty() const { return redraw_requests.empty() && pending_events.empty(); }
};

}  // namespace kiv::window::detail
