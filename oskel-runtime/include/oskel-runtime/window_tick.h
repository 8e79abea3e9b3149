#pragma once
// Advancing a window in time without a full frame: the application's tick
// callback, and turning the wake delays handlers asked for into absolute
// wake times. The host's pacing may defer a tick and settle it later.

#include <cstdint>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Inserts base + delay for every requested wake delay (taking them out of
// the window's pending requests) into the sorted wake-time list, each time
// once.
void schedule_wake_times(WindowRuntimeCore& runtime, double base);

// Brings the frame time up to date, schedules the requested delays, drops
// due wake times (those at or before the frame time) and runs the tick
// callback; true when the window now needs a frame.
bool window_run_tick(WindowRuntimeCore& runtime);

// Whether the window's reached wake needs a whole frame (input or work is
// pending, the tree changed, motion or a one-off or runtime timer is due,
// or there is no tick callback) rather than its application tick alone.
bool window_wake_needs_frame(const WindowRuntimeCore& runtime);

// A reached wake of an idle window that can draw, taken without painting
// first: the application's tick alone, when nothing else needs a frame,
// so that a timer whose tick changes nothing draws and presents nothing.
enum class QuietStep : std::uint8_t {
  settled = 0,     // the tick moved nothing on: no frame
  moving = 1,      // the tick or the GPU's springs moved on: the next frame shows it
  full_frame = 2,  // input, work, a due motion or one-off wake: a whole frame
};

// Runs the tick when no full frame is needed, handing the wake delays it
// asked for to the wake list at the frame time.
QuietStep run_quiet_step(WindowRuntimeCore& runtime);

// After a step that moved the window on: a shown window holds the frame
// time back for the frame that follows, which then does not run the tick
// again; a hidden one hands its queued wake requests to the wake list.
void record_held_frame(WindowRuntimeCore& runtime, bool shown);

// Settles a deferred tick when no wake time is due yet (without running the
// callback), else runs the tick and schedules what it asked for.
void window_tick_now(WindowRuntimeCore& runtime);

// Defer: remember the frame time as the deferred tick. Otherwise schedule
// the requested delays from the frame time.
void pace_tick(WindowRuntimeCore& runtime, bool defer);

// Schedules the requested delays from the deferred tick, if there is one.
void flush_deferred_tick(WindowRuntimeCore& runtime);

}  // namespace oskel
