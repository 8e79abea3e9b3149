#pragma once
// The main window's timers, run on every frame of that window: view
// deadlines, the toast's expiry, and a frame at least every 30 s.

#include "kiv-app/app_state.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

// Whether the state changed (the window commits again).
bool main_window_tick(AppState& state, oskel::WindowRequests& requests, Instant now);

// Asks for another frame of this window `delay` from now.
void request_frame_after(oskel::WindowRequests& requests, std::chrono::nanoseconds delay);

}  // namespace kiv::app
