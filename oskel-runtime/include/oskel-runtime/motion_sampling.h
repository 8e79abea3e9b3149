#pragma once
// Motion read at the frame time without touching the motion store: the
// progress of a text flight from the curve its record keeps, and whether a
// loop still runs.

#include "oskel-motion/curve.h"
#include "oskel-motion/loop.h"

namespace oskel {

// A text flight's progress: `base` plus the curve's displacement.
struct FlightProgress {
  MotionCurve curve;
  float base = 0;
  double fade_start = 0;  // frame clock; reduced motion fades from here
};

// The progress at frame clock `t`, in [0, 1]. Under reduced motion a plain
// 0.15 s fade from the fade start instead of the curve.
float motion_curve_value_at(const FlightProgress& flight, bool reduced, double t);

// Whether a node's loop still needs frames at `t` (the node's group time): a
// one-shot sequence while it plays, any other loop while switched on and
// started, or until its fade-out has ended.
bool track_live_at(const LoopTrack& loop, double t);

}  // namespace oskel
