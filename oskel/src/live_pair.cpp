/*
 * Steps a four-float value along a linear blend from easing.from to the target, and reports in
 * changed whether the result differs from the cached one.
 */
#include "oskel/live_pair.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace oskel {

namespace {

float to_float(double v) {
  if (std::isnan(v)) return 0.0f;
  constexpr double kMax = std::numeric_limits<float>::max();
  const auto f = static_cast<float>(std::clamp(v, -kMax, kMax));
  return f == 0.0f ? 0.0f : f;  // no negative zero
}

}  // namespace

LivePairStep live_pair_step(LivePairCache& cache, const LivePairEasing& easing,
                            const std::array<float, 4>& target, double start, double now) {
  LivePairStep step;
  step.value = target;
  if (easing.easing && easing.duration != 0) {
    // A start later than now gives t = 0. With duration 2, start 1 and now 1.5, t is 0.25, so a
    // blend from 0 to 10 yields 2.5.
    const double t = std::max(0.0, (now - start) / easing.duration);
    if (t < 1) {
      step.animating = true;
      if (t == 0) {
        step.value = easing.from;
      } else {
        for (size_t i = 0; i < 4; ++i)
          step.value[i] = to_float(static_cast<double>(easing.from[i]) * (1 - t) +
                                   static_cast<double>(target[i]) * t);
      }
    }
  }
  // Compares bits, so an unchanged NaN matches itself and is not reported at every step.
  const bool same = cache.set && std::bit_cast<std::array<uint32_t, 4>>(cache.value) ==
                                     std::bit_cast<std::array<uint32_t, 4>>(step.value);
  if (!same) {
    cache.set = true;
    cache.value = step.value;
    step.changed = true;
  }
  return step;
}

}  // namespace oskel
