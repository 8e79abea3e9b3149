#pragma once
// The content zoom a Kiv window applies for the "zoom" setting: the setting
// as a 32-bit float; 1 (no zoom) when it is not finite, not above
// 2^-150, or within float rounding of 1.

#include <cmath>
#include <limits>

namespace kiv::ui {

inline float window_content_zoom(double zoom) {
  const float z = static_cast<float>(zoom);
  if (!std::isfinite(z) || !(zoom > 0x1p-150) ||
      std::fabs(z - 1.0f) <= std::numeric_limits<float>::epsilon())
    return 1.0f;
  return z;
}

}  // namespace kiv::ui
