#include "kiv-app/main_tick.h"

#include <algorithm>

#include "kiv-app/grants.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/pane_widening.h"
#include "kiv-app/recordings_view.h"

namespace kiv::app {

void request_frame_after(oskel::WindowRequests& requests, std::chrono::nanoseconds delay,
                         MainWake reason) {
  if (delay < std::chrono::nanoseconds::zero()) delay = std::chrono::nanoseconds::zero();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(delay);
  requests.wake_after.push_back({static_cast<std::uint64_t>(seconds.count()),
                                 static_cast<std::uint32_t>((delay - seconds).count()),
                                 oskel::wake_key(reason), oskel::WakeChange::request});
}

void end_frame_request(oskel::WindowRequests& requests, MainWake reason) {
  requests.wake_after.push_back({0, 0, oskel::wake_key(reason), oskel::WakeChange::end});
}

namespace {

// A deadline of the view: before it a frame is asked for at it, at it the
// deadline is cleared; true when it was reached.
bool tick_deadline(std::optional<Instant>& deadline, Instant now, MainWake reason,
                   oskel::WindowRequests& requests) {
  if (!deadline) {
    end_frame_request(requests, reason);
    return false;
  }
  if (now < *deadline) {
    request_frame_after(requests, *deadline - now, reason);
    return false;
  }
  deadline.reset();
  return true;
}

}  // namespace

bool main_window_tick(AppState& state, oskel::WindowRequests& requests, Instant now) {
  const bool was_unsaved = state.dirty_since.has_value();
  bool changed = tick_edited_note(state, requests, now);
  // The footer turns back to "Saved" at once, in the one frame of the save.
  if (was_unsaved && !state.dirty_since) requests.instant = true;
  changed = tick_editor_reload(state, now) || changed;
  if (state.editor_reload_at)
    request_frame_after(requests, std::max(*state.editor_reload_at - now, Instant::duration{}),
                        MainWake::editor_reload);
  else
    end_frame_request(requests, MainWake::editor_reload);
  changed = tick_widening(state, requests, now) || changed;
  changed = tick_deadline(state.redraw_at, now, MainWake::redraw, requests) || changed;
  if (tick_deadline(state.width_override_until, now, MainWake::width_override, requests)) {
    state.width_override.reset();
    changed = true;
  }
  if (state.toast && now >= state.toast->until) {
    state.toast.reset();
    changed = true;
  }
  if (state.toast) {
    request_frame_after(requests, state.toast->until - now, MainWake::toast);
  } else {
    end_frame_request(requests, MainWake::toast);
  }
  // The banners' sources (grants, the stored key, other recorders) can
  // change with no event to tell of it: the worker looks again.
  if (now - state.grants_checked_at >= kTickPeriod) {
    state.grants_checked_at = now;
    refresh_grants(state);
    changed = true;
  }
  changed = tick_playback(state, requests) || changed;
  request_frame_after(requests, kTickPeriod, MainWake::periodic);
  return changed;
}

}  // namespace kiv::app
