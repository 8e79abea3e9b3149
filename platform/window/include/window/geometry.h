#pragma once
// Sizes and positions of windows and monitors. Physical values are device
// pixels; logical values are physical ones divided by the scale factor.

#include <cstdint>
#include <variant>

namespace kiv::window {

struct PhysicalSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

struct PhysicalPosition {
  int32_t x = 0;
  int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

// A size given in either unit; turned into physical pixels with the scale
// factor of the window it applies to.
using Size = std::variant<LogicalSize, PhysicalSize>;

// Logical values are rounded half away from zero and clamped to what the
// physical side can hold; a scale factor that is not positive counts as 1.
PhysicalSize to_physical(const Size& size, double scale_factor);
LogicalSize to_logical(PhysicalSize size, double scale_factor);

}  // namespace kiv::window
