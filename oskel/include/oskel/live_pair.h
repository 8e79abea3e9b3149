#pragma once
// A live value of four floats (two pairs) that eases linearly from where it
// was to the target its source produces, and a per-node cache that tells
// when the eased value changed.

#include <array>

namespace oskel {

struct LivePairEasing {
  bool easing = false;
  std::array<float, 4> from{};
  double duration = 0;  // seconds; 0: no easing
};

struct LivePairCache {
  bool set = false;
  std::array<float, 4> value{};
};

struct LivePairStep {
  bool changed = false;
  std::array<float, 4> value{};
  bool animating = false;
};

// `start` is when the easing began (the value's registration with the live
// values); `now` the frame time. Components are blended in doubles and
// stored as floats: NaN as 0, beyond the float range clamped, -0 as 0.
LivePairStep live_pair_step(LivePairCache& cache, const LivePairEasing& easing,
                            const std::array<float, 4>& target, double start, double now);

}  // namespace oskel
