#pragma once
// The virtual displays of a tooling run (and the monitors the application's
// setup sees for them), choosing one for a placement or a point, and making
// placements whose output is the one under the pointer.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "oskel-app/placement.h"
#include "window/monitor.h"

namespace oskel {

struct DisplayFrame {
  double x = 0, y = 0, width = 0, height = 0;  // desktop logical pixels
};

struct Display {
  DisplayFrame frame;
  double scale = 1;
  std::uint32_t id = 0;
  bool primary = false;
};

// At least one display; the pointer in desktop logical pixels when known.
struct DisplayList {
  std::vector<Display> displays;
  std::optional<std::array<double, 2>> pointer;
};

// A named output (by id), else the one under the list's pointer for that
// selector, else the primary display, else the first.
const Display& choose_display(const DisplayList& list, const OutputSelector& selector);

// The display whose device rectangle and frame both hold the physical point,
// else the first whose device rectangle does, else the primary, else the
// first.
const Display& display_at_point(const DisplayList& list,
                                std::optional<kiv::window::PhysicalPosition> point);

// One "headless" monitor per display, in device pixels.
std::vector<kiv::window::MonitorInfo> headless_monitors(const DisplayList& list);

struct PlacedFrame {
  std::uint32_t display = 0;
  FrameRect frame;  // desktop logical pixels
};

// The placement rule on a display list: the chosen display's id and the
// frame moved to its origin.
PlacedFrame place_on_displays(const DisplayList& list, const Placement& placement, double width,
                              double height);

// A placement; for the under-pointer selector it captures the X11 pointer
// (none without an X server).
Placement make_placement(OutputSelector selector, PlacementMode mode);

}  // namespace oskel
