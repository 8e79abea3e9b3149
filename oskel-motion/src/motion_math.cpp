#include "oskel-motion/motion_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace oskel {

namespace {

// Round half away from zero without a library call: the conversion truncates
// and the remainder y - trunc(y) is exact, so the result equals std::round.
float round_half_away(float y) {
  const auto i = static_cast<std::int32_t>(y);
  const float fraction = y - static_cast<float>(i);
  if (fraction >= 0.5f) return static_cast<float>(i + 1);
  if (fraction <= -0.5f) return static_cast<float>(i - 1);
  return static_cast<float>(i);
}

double round_half_away(double y) {
  if (!(std::fabs(y) < 4.0e18)) return std::round(y);
  const auto i = static_cast<std::int64_t>(y);
  const double fraction = y - static_cast<double>(i);
  if (fraction >= 0.5) return static_cast<double>(i + 1);
  if (fraction <= -0.5) return static_cast<double>(i - 1);
  return static_cast<double>(i);
}

}  // namespace

namespace math {

float exp(float x) {
  if (x < -87.0f) return 0.0f;
  if (x > 88.0f) return std::numeric_limits<float>::infinity();
  if (std::isnan(x)) return x;
  const float n = round_half_away(x * 1.442695f);
  // ln 2 in two parts, added high first, so the reduction stays exact.
  const float r = x + n * -0.693145751953125f + n * -1.428606765330187e-6f;
  const float r2 = r * r;
  const float inner = (1.0f / 24.0f) + r * (1.0f / 120.0f) + r2 * (1.0f / 720.0f);
  const float mid = 0.5f + r * (1.0f / 6.0f) + r2 * inner;
  const float p = 1.0f + r + r2 * mid;
  const auto exponent = static_cast<std::uint32_t>(static_cast<std::int32_t>(n) + 127);
  return p * std::bit_cast<float>(exponent << 23);
}

}  // namespace math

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
  const auto uq = static_cast<std::uint64_t>(quadrant);
  if (uq & 2) s = -s;
  if ((uq + 1) & 2) c = -c;
  return {s, c};
}

}  // namespace oskel
