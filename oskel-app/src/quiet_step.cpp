/*
 * Runs a window's tick without a full frame, unless a wake needs one.
 */
#include "oskel-app/quiet_step.h"

#include "oskel-runtime/window_tick.h"

namespace oskel {

QuietStep run_quiet_step(WindowRuntimeCore& runtime) {
  if (window_wake_needs_frame(runtime)) return QuietStep::full_frame;
  // The tick stands first in the chain so that it runs even when the tree is already dirty.
  const bool changed = window_run_tick(runtime) || runtime.tree.dirty || runtime.tree.relayout;
  schedule_wake_times(runtime, runtime.frame.wall_time);
  return changed ? QuietStep::moving : QuietStep::settled;
}

void record_held_frame(WindowRuntimeCore& runtime, bool shown) {
  pace_tick(runtime, shown);
}

}  // namespace oskel
