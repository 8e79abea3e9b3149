#pragma once
// Deterministic single-precision exp, sine and cosine. The platform's own
// functions differ between libraries and processors; these do not, and the
// GPU shader reproduces the same arithmetic.

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace oskel {

struct SinCos {
  float sin = 0;
  float cos = 1;
};

namespace math {

// Round half away from zero without a library call: the conversion truncates
// and the remainder y - trunc(y) is exact, so the result equals std::round.
inline float round_half_away(float y) {
  const auto i = static_cast<std::int32_t>(y);
  const float fraction = y - static_cast<float>(i);
  if (fraction >= 0.5f) return static_cast<float>(i + 1);
  if (fraction <= -0.5f) return static_cast<float>(i - 1);
  return static_cast<float>(i);
}

// 0 below -87, +infinity above 88. Inline: every spring sample of a frame
// calls it, and a call per sample costs as much as the arithmetic.
inline float exp(float x) {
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

SinCos motion_sin_cos(float theta);

}  // namespace oskel
