/*
 * Keeps a value moving toward a target by storing the target and an offset curve whose sum is the
 * value shown. Retargeting measures the present value and velocity first, then starts a new curve
 * from them, so a change midway through a motion causes no jump.
 */
#include "oskel-motion/lane_track.h"

namespace oskel {

LaneTrack lane_track_new(const Transition& default_transition, float target) {
  LaneTrack track;
  track.default_transition = default_transition;
  track.target = target;
  return track;
}

float lane_value_at(const LaneTrack& track, double t) {
  return track.target + curve_sample(track.curves[0], t).offset;
}

void lane_track_retarget(LaneTrack& track, float target, double t, const Transition& transition) {
  const CurveSample now = curve_sample(track.curves[0], t);
  // The offset is measured from the new target: a lane showing 0.25 that is sent to 1 gets x0 =
  // -0.75, and 1 - 0.75 is still 0.25.
  const float x0 = (track.target + now.offset) - target;
  track.target = target;
  track.curves[0] =
      curve_start(transition, t, x0, now.velocity, track.value_tolerance, track.velocity_tolerance);
}

void lane_track_retarget(LaneTrack& track, float target, double t) {
  const Transition transition = track.default_transition;
  lane_track_retarget(track, target, t, transition);
}

ProgressMotion progress_motion_start(const Rect& from, const Rect& to, double t, float parameter) {
  ProgressMotion motion;
  // Built resting at its target 1, then put back to 0 so it springs forward.
  motion.progress = lane_track_new(transition_spring(0.32f, 0.0f), 1.0f);
  motion.progress.target = 0.0f;
  lane_track_retarget(motion.progress, 1.0f, t);
  motion.from = from;
  motion.to = to;
  motion.start = t;
  motion.parameter = parameter;
  return motion;
}

}  // namespace oskel
