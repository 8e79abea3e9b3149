#pragma once
// A window's request for a new inner size, as a window handle sends it.

#include <array>
#include <optional>

namespace oskel {

// A new inner size (logical pixels) for a window, or only a re-centring.
struct ResizeRequest {
  std::optional<std::array<float, 2>> size;
  bool animate = false;
  bool centre = false;
  bool operator==(const ResizeRequest&) const = default;
};

}  // namespace oskel
