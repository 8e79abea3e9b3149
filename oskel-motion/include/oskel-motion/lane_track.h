#pragma once
// A self-contained one-lane track, used for loop intensities and progress
// motions: a target plus the offset of its running curve.

#include <array>
#include <cstdint>

#include "oskel-motion/curve.h"

namespace oskel {

inline constexpr float kLaneValueTolerance = 1.0f / 1024.0f;
inline constexpr float kLaneVelocityTolerance = 10.0f / 1024.0f;

struct LaneTrack {
  Transition default_transition;
  std::array<MotionCurve, 16> curves{};  // curves[0] is the running curve
  float target = 0;
  std::array<std::uint32_t, 4> state{};
  float value_tolerance = kLaneValueTolerance;
  float velocity_tolerance = kLaneVelocityTolerance;
};

LaneTrack lane_track_new(const Transition& default_transition, float target);
float lane_value_at(const LaneTrack& track, double t);
// Moves the target; the new curve starts where the old one is, at its speed.
void lane_track_retarget(LaneTrack& track, float target, double t, const Transition& transition);
void lane_track_retarget(LaneTrack& track, float target, double t);

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// The progress of a painted snapshot moving from one rectangle to another:
// runs 0 → 1 on a 0.32 s spring without bounce. What the moving item's lists
// mean belongs to the code that draws these records.
struct ProgressMotion {
  LaneTrack progress;
  Rect from;
  Rect to;
  double start = 0;
  float parameter = 0;
  std::array<float, 2> pair{1.0f, 0.0f};
};

ProgressMotion progress_motion_start(const Rect& from, const Rect& to, double t, float parameter);

}  // namespace oskel
