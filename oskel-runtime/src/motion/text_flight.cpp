/*
 * Computes one frame of a flight from its progress curves: first the box, then the glyph alphas.
 * The box edges are rounded separately and the size is taken from them, so all four sides lie on
 * device pixels. Reduced motion puts the box on the target from the start and only fades.
 */
#include "motion/text_flight.h"

#include <algorithm>
#include <cmath>

namespace oskel {

namespace {

float unit(float v) {
  return std::clamp(v, 0.0f, 1.0f);
}

// Nearest device pixel, halves away from zero.
float to_pixel(float v, float scale) {
  return std::round(v * scale) / scale;
}

}  // namespace

TextFlightLook text_flight_look(const FlightProgress& progress, const std::array<float, 4>& source,
                                const std::array<float, 4>& target, bool reduced, double t,
                                float scale) {
  TextFlightLook look;
  const float q = reduced ? 1.0f : motion_curve_value_at(progress, false, t);
  std::array<float, 4> r{};
  for (int k = 0; k < 4; ++k) r[k] = source[k] + q * (target[k] - source[k]);
  look.finished = reduced ? motion_curve_value_at(progress, true, t) >= 0.9999999701976776
                          : t >= progress.curve.end;

  // Within 1/64 of a device pixel the size takes the target's exact value, so a tiny remainder in
  // it cannot tip the rounding of an edge.
  const float near = 1.0f / (64.0f * scale);
  if (std::fabs(r[2] - target[2]) < near) r[2] = target[2];
  if (std::fabs(r[3] - target[3]) < near) r[3] = target[3];
  const float left = to_pixel(r[0], scale), top = to_pixel(r[1], scale);
  const float right = to_pixel(r[0] + r[2], scale), bottom = to_pixel(r[1] + r[3], scale);
  look.rect = {left, top, right - left, bottom - top};

  const float p = motion_curve_value_at(progress, reduced, t);
  if (reduced) {
    look.outgoing = 1.0f - p;
    look.incoming = p;
  } else if (std::fabs(target[3] - source[3]) > 2.0f) {
    // A text that changes its height hands over early.
    look.outgoing = unit(1.0f - 4.0f * p);
    look.incoming = unit((p - 0.1f) / 0.3f);
  } else {
    // At p = 0.2 the old glyphs show at 0.5 and the new ones at 0.4.
    look.outgoing = unit(1.0f - p / 0.4f);
    look.incoming = unit(2.0f * p);
  }
  return look;
}

}  // namespace oskel
