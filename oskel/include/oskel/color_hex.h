#pragma once
// A colour as text: "#rrggbbaa", red, green and blue sRGB-encoded from linear
// light, alpha as is; each channel rounded to a byte (halves up, NaN as 0).

#include <string>

#include "oskel/geometry.h"

namespace oskel {

std::string color_hex(const Color& linear);

}  // namespace oskel
