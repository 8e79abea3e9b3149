#include "kiv-app/main_tick.h"

#include "kiv-app/grants.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/pane_widening.h"
#include "kiv-app/recordings_view.h"

namespace kiv::app {

void request_frame_after(oskel::WindowRequests& requests, std::chrono::nanoseconds delay) {
  if (delay < std::chrono::nanoseconds::zero()) delay = std::chrono::nanoseconds::zero();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay);
  requests.wake_after.push_back({static_cast<std::uint64_t>(seconds.count()),
                                 static_cast<std::uint32_t>((delay - seconds).count())});
}

bool main_window_tick(AppState& state, oskel::WindowRequests& requests, Instant now) {
  bool changed = tick_edited_note(state, requests, now);
  changed = tick_widening(state, requests, now) || changed;
  changed = tick_playback(state, requests) || changed;
  if (state.redraw_at) {
    if (now < *state.redraw_at) {
      request_frame_after(requests, *state.redraw_at - now);
    } else {
      state.redraw_at.reset();
      changed = true;
    }
  }
  if (state.width_override_until) {
    if (now < *state.width_override_until) {
      request_frame_after(requests, *state.width_override_until - now);
    } else {
      state.width_override.reset();
      state.width_override_until.reset();
      changed = true;
    }
  }
  // The banners' sources change outside the program: look again every 30 s.
  if (now - state.grants_checked_at >= std::chrono::seconds(30)) {
    state.grants_checked_at = now;
    refresh_grants(state);
  }
  if (state.toast && now >= state.toast->until) {
    state.toast.reset();
    changed = true;
  }
  // The tick runs at least every 30 s while the window exists.
  request_frame_after(requests, std::chrono::seconds(30));
  return changed;
}

}  // namespace kiv::app
