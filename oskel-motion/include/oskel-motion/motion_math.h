#pragma once
// Deterministic single-precision exp, sine and cosine. The platform's own
// functions differ between libraries and processors; these do not, and the
// GPU shader reproduces the same arithmetic.

namespace oskel {

struct SinCos {
  float sin = 0;
  float cos = 1;
};

namespace math {
// 0 below -87, +infinity above 88.
float exp(float x);
}  // namespace math

SinCos motion_sin_cos(float theta);

}  // namespace oskel
