#pragma once
// One monitor (an output of the display server).

#include <cstdint>
#include <optional>
#include <string>

#include "window/geometry.h"

namespace kiv::window {

struct MonitorInfo {
  std::string name;           // the output's name ("HDMI-1"; "screen" without RandR)
  PhysicalPosition position;  // top-left corner on the virtual screen
  PhysicalSize size;
  double scale_factor = 1;
  // Millihertz; none when the server does not tell.
  std::optional<uint32_t> refresh_rate_millihertz;
  bool primary = false;
  // The display server's identifier of the output: an X11 RandR output id,
  // or the registry name of a Wayland output.
  uint32_t native_id = 0;
  // X11: the RandR CRTC that drives the output, by which monitors are told
  // apart; 0 on Wayland and without RandR.
  uint32_t crtc = 0;

  bool operator==(const MonitorInfo&) const = default;
};

}  // namespace kiv::window
