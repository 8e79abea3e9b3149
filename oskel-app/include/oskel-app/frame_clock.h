#pragma once
// Turns a clock reading into a window's frame step: an idle window moves
// one nominal 1/120 s however long it slept; an animating one (or one asked
// for real time) moves by the real elapsed time, capped at 0.25 s.

#include "oskel-app/window_frames.h"

namespace oskel {

inline constexpr double kFrameSubStep = 1.0 / 120.0;
inline constexpr double kMaxFrameStep = 0.25;

struct FrameAdvance {
  bool wants_another_frame = false;
  double dt = 0;  // step + rest handed to the frame tick
};

// Advances `previous` to the later of itself and `now`, stores `now` as the
// frame instant and runs the frame tick with the step and rest.
FrameAdvance advance_frame_clock(Instant& previous, WindowFrames& runtime, Instant now,
                                 bool real_time);

}  // namespace oskel
