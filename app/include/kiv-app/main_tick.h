#pragma once
// The main window's timers, run on every frame of that window: the delayed
// save, view deadlines, the toast's expiry and the playback watch. Each asks
// for a frame for its own reason, so the window holds one deadline per
// reason and none once the reason is gone.

#include "kiv-app/app_state.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

// Why the main window asks for a later frame.
enum class MainWake : std::uint32_t {
  edit_save = 1,
  redraw,
  width_override,
  toast,
  playback,
  focus,
  expand,
  collapse,
  resize,
  editor_reload,
  periodic,
};

// The tick runs at least this often while the main window exists.
inline constexpr std::chrono::seconds kTickPeriod{30};

// Whether the state changed (the window commits again).
bool main_window_tick(AppState& state, oskel::WindowRequests& requests, Instant now);

// Asks for another frame of this window `delay` from now, for `reason`;
// a later request of the same reason replaces this one.
void request_frame_after(oskel::WindowRequests& requests, std::chrono::nanoseconds delay,
                         MainWake reason);

// The reason is gone: its pending frame is dropped.
void end_frame_request(oskel::WindowRequests& requests, MainWake reason);

}  // namespace kiv::app
