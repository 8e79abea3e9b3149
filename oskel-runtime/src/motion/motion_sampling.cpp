/*
 * Evaluates a flight's 0-to-1 value and a loop's liveness at a given time from the records alone,
 * changing neither, so times may be asked for in any order.
 */
#include "oskel-runtime/motion_sampling.h"

#include <algorithm>
#include <cmath>

namespace oskel {

float motion_curve_value_at(const FlightProgress& flight, bool reduced, double t) {
  if (reduced) {
    return static_cast<float>(std::clamp((t - flight.fade_start) / 0.15, 0.0, 1.0));
  }
  const MotionCurve& c = flight.curve;
  float d = 0;
  // This range test relies on the order of CurveKind. From `end` on such a curve adds nothing and
  // the value rests exactly on `base`; other unsettled kinds are sampled however late.
  const bool ends = c.kind >= CurveKind::underdamped && c.kind <= CurveKind::decay;
  if (c.kind != CurveKind::settled && !(ends && t >= c.end)) {
    // Times before the start evaluate at the start.
    d = curve_sample(c, std::max(t, c.start)).offset;
  }
  const float v = flight.base + d;
  if (std::isnan(v)) return 0;
  return std::clamp(v, 0.0f, 1.0f);
}

bool track_live_at(const LoopTrack& loop, double t) {
  if (std::holds_alternative<Sequence>(loop.spec.variant)) {
    return !loop.finished && loop.origin <= t && t < loop.origin + loop.spec.period;
  }
  if (loop.intensity.target > 0 && t >= loop.origin) return true;
  // Switched off: live while the intensity still fades out.
  const MotionCurve& fade = loop.intensity.curves[0];
  return fade.kind != CurveKind::settled && t < fade.end;
}

}  // namespace oskel
