#pragma once
// "--pointer": a ripple drawn where the script pressed the primary button,
// a ring that widens and fades over 0.4 s, so a recording shows where each
// click landed.

#include <array>
#include <vector>

#include "oskel-render/instance.h"

namespace oskel {

struct PointerRipple {
  double time = 0;            // seconds on the run's clock
  std::array<float, 2> at{};  // window points
};

inline constexpr double kRippleSeconds = 0.4;

// The ripples alive at `time`, as instances in device pixels at `scale`,
// in press order.
std::vector<Instance> ripple_instances(const std::vector<PointerRipple>& ripples, double time,
                                       float scale);

}  // namespace oskel
