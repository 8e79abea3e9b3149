/*
 * Turns the time between frames into a capped advance and ticks the runtime with it.
 */
#include "oskel-app/frame_clock.h"

#include <algorithm>

namespace oskel {

FrameAdvance advance_frame_clock(Instant& previous, WindowFrames& runtime, Instant now,
                                 bool real_time) {
  const double elapsed =
      now < previous ? 0.0 : std::chrono::duration<double>(now - previous).count();
  // Never moves back, so an earlier now counts as zero elapsed time.
  previous = std::max(previous, now);
  double step = kFrameSubStep;
  double rest = 0;
  if (real_time || runtime.wants_another_frame()) {
    const double capped = std::min(kMaxFrameStep, elapsed);
    // The last part is at most one sub-step; rest holds what remains of the capped time.
    step = std::min(capped, kFrameSubStep);
    rest = capped - step;
  }
  runtime.set_frame_instant(now);
  const bool wants = runtime.frame_tick(rest, step);
  return {wants, step + rest};
}

}  // namespace oskel
