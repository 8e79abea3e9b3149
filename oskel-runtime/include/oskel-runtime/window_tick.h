#pragma once
// Advancing a window in time without a full frame: the application's tick
// callback, and turning the wake delays handlers asked for into absolute
// wake times. The host's pacing may defer a tick and settle it later.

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

// A wake that only the tick's own keyed timers asked for runs the tick
// alone: true when the window then needs a full frame (the tick changed
// something, or the wake is also for motion, input or a one-off timer),
// false when it stays as it is and presents nothing. The frame it needs
// finds the tick deferred and does not run it a second time.
bool window_timer_tick(WindowRuntimeCore& runtime);

// Settles a deferred tick when no wake time is due yet (without running the
// callback), else runs the tick and schedules what it asked for.
void window_tick_now(WindowRuntimeCore& runtime);

// Defer: remember the frame time as the deferred tick. Otherwise schedule
// the requested delays from the frame time.
void pace_tick(WindowRuntimeCore& runtime, bool defer);

// Schedules the requested delays from the deferred tick, if there is one.
void flush_deferred_tick(WindowRuntimeCore& runtime);

}  // namespace oskel
