#pragma once
// "--pointer": a ripple drawn where the script pressed the primary button,
// so a recording shows where each click landed. The overlay runtime draws
// them from its press marks.

#include <array>
#include <span>
#include <vector>

#include "oskel-runtime/input_echo.h"

namespace oskel {

struct PointerRipple {
  double time = 0;            // seconds on the run's clock
  std::array<float, 2> at{};  // window points
};

// The presses a script made so far, as the overlay's press marks: one mark
// per press, numbered in press order.
std::vector<PressMark> ripple_press_marks(std::span<const PointerRipple> ripples);

}  // namespace oskel
