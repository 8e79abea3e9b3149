#pragma once
// What the frame keeps on a window between frames: the clocks, the wake
// deadlines, the view and its callbacks, and the commit flags and counters.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/frame_profile.h"
#include "oskel-runtime/input_record.h"
#include "oskel-runtime/wake_reasons.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/element.h"

namespace oskel {

struct Cx;
struct WindowRuntimeCore;
struct WindowRequests;
struct InputRecord;

// The wall time at which motion next needs a frame, and the frame-clock
// value it then needs.
struct WakeDeadline {
  double wall = 0;
  double clock = 0;
};

// The stall absorber's memory of the previous frame.
struct StallState {
  bool started = false;
  double previous_wall = 0;
  double previous_presented = 0;
  double drift = 0;
};

// The pending deadline of one keyed wake reason (a wall time also in
// `FrameState::wake_times`).
struct KeyedWake {
  WakeKey key = WakeKey::none;
  double at = 0;
};

struct FrameState {
  // The frame clock's origin (none: the fallback time counts), whether the
  // window wants another frame, and why it wakes.
  std::optional<std::chrono::steady_clock::time_point> clock_origin;
  double fallback_frame_time = 0.0;
  // The frame clock when the window last read it for an input event.
  std::optional<double> last_input_at;
  std::vector<double> wake_deadlines;
  bool needs_frame = true;
  bool commit_repair = false;
  // A frame applied text input: the host places the input method's
  // candidate area anew once the frame has painted the caret.
  bool text_input_changed = false;
  WakeReasons wake_reasons;

  // The application's view and its optional tick callback, which returns
  // whether it changed the application state.
  std::function<Element(Cx&)> view;
  std::function<bool(WindowRuntimeCore&, WindowRequests&, double)> tick;
  std::function<bool(WindowRuntimeCore&, const InputRecord&, WindowRequests&)> dispatch;
  // Under the virtual clock, called each frame with the new wall time so
  // that players and recorders follow it. The runner that builds the window
  // sets it; the runtime itself knows nothing of media.
  std::function<void(double)> media;

  double wall_time = 0;
  double frame_clock = 0;
  float carried_time = 0;
  double pending_scaled_step = 0;
  // The motion time the last paint stepped by (time scale times its step).
  double last_scaled_step = 0;
  double lead = 0;
  std::optional<WakeDeadline> earliest_wake;
  std::vector<double> wake_times;      // ascending
  std::vector<KeyedWake> keyed_wakes;  // at most one per key
  StallState stall;

  // 1 while the host shows the window: only then does motion that waits for
  // a later start schedule a wake.
  uint8_t active = 1;
  // Whether a live value changed since the last frame: what the frame took
  // from the live waker's pending byte (the flag producers on any thread
  // set). A prune that leaves no live values in the scene clears it.
  bool live_changed = false;

  // File-drag records held back while the tree was out of date: the next
  // frame, which paints the committed tree first, dispatches them ahead of
  // newer input. A record is held back once at most.
  std::vector<InputRecord> deferred_drags;
  bool drags_deferred_last_frame = false;

  bool settle_requested = false;
  // Which of the two relayout-only bytes the main commit sets.
  bool relayout_mode = false;
  // A paint-time hover record was dispatched this frame: the pointer is
  // over the window, so lists do not jump to the rows their views named.
  bool hover_dispatched = false;
  // A key handled between frames: the next frame commits for input.
  bool input_commit_pending = false;
  bool settling = false;
  bool hold_motion = false;
  bool held_motion = false;
  bool wants_frames = false;
  bool read_flag = false;
  uint64_t commit_count = 0;
  uint32_t read_streak = 0;
  uint32_t fill_streak = 0;
  CommitWhy seen_reasons;
  CommitWhy commit_reasons;
  uint64_t frames = 0;
  // While interactions are exported: the stretch since the last frame
  // painted, and the commits the last frame ran (its work count).
  FrameProfile profile;
  uint64_t work_count = 0;
};

}  // namespace oskel
