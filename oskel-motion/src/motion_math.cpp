/*
 * Computes sine and cosine together by reducing the angle to a small remainder around the nearest
 * quarter turn, evaluating two short polynomials there, and using the quarter-turn count to swap
 * and negate the results.
 */
#include "oskel-motion/motion_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace oskel {

namespace {

double round_half_away(double y) {
  // Doubles this large have no fraction and could overflow the integer cast. The negated test
  // sends NaN this way too.
  if (!(std::fabs(y) < 4.0e18)) return std::round(y);
  const auto i = static_cast<std::int64_t>(y);
  const double fraction = y - static_cast<double>(i);
  if (fraction >= 0.5) return static_cast<double>(i + 1);
  if (fraction <= -0.5) return static_cast<double>(i - 1);
  return static_cast<double>(i);
}

}  // namespace

SinCos motion_sin_cos(float theta) {
  const double wide = theta;
  const double q = round_half_away(wide * 0.6366197723675814);
  const auto r = static_cast<float>(wide - q * 1.5707963267341256 - q * 6.077100506506192e-11);
  std::int64_t quadrant = 0;
  if (std::isnan(q)) {
    quadrant = 0;
  } else if (q >= 9.2233720368547758e18) {
    quadrant = std::numeric_limits<std::int64_t>::max();
  } else if (q <= -9.2233720368547758e18) {
    quadrant = std::numeric_limits<std::int64_t>::min();
  } else {
    quadrant = static_cast<std::int64_t>(q);
  }

  const float z = r * r;
  const float z2 = z * z;
  const float r3 = z * r;
  float s = r + r3 * (-1.0f / 6.0f + z * (1.0f / 120.0f) +
                      z2 * (-1.0f / 5040.0f + z * (1.0f / 362880.0f)));
  float c = 1.0f + z * (-0.5f + z * (1.0f / 24.0f) +
                        z2 * (-1.0f / 720.0f + z * (1.0f / 40320.0f - z * (1.0f / 3628800.0f))));
  if (quadrant & 1) std::swap(s, c);
  // Unsigned arithmetic lets the + 1 wrap at the largest count. For an angle of pi the count is 2
  // and r is near 0, so 0 and 1 become 0 and -1.
  const auto uq = static_cast<std::uint64_t>(quadrant);
  if (uq & 2) s = -s;
  if ((uq + 1) & 2) c = -c;
  return {s, c};
}

}  // namespace oskel
