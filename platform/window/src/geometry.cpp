#include <cmath>
#include <limits>

#include "window/geometry.h"

namespace kiv::window {

namespace {

uint32_t to_pixels(double logical, double scale) {
  double value = std::round(logical * scale);  // half away from zero
  if (!(value > 0)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<uint32_t>::max()))
    return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(value);
}

double usable(double scale) {
  return scale > 0 && std::isfinite(scale) ? scale : 1.0;
}

}  // namespace

PhysicalSize to_physical(const Size& size, double scale_factor) {
  if (auto* physical = std::get_if<PhysicalSize>(&size)) return *physical;
  const auto& logical = std::get<LogicalSize>(size);
  double scale = usable(scale_factor);
  return {to_pixels(logical.width, scale), to_pixels(logical.height, scale)};
}

LogicalSize to_logical(PhysicalSize size, double scale_factor) {
  double scale = usable(scale_factor);
  return {size.width / scale, size.height / scale};
}

}  // namespace kiv::window
