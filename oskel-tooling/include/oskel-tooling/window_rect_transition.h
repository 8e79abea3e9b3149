#pragma once
// A headless window's rectangle moving to a new size, at once or along a
// spring; a new resize starts from where a running one is, at its speed.

#include <array>
#include <optional>

#include "oskel/presence.h"

namespace oskel {

struct WindowRectTransition {
  double start_time = 0;
  std::array<float, 4> start_values{};  // x, y, width, height in points
  std::array<float, 4> start_velocities{};
  std::array<float, 4> target{};
  double end_time = 0;  // at rest from here on
  std::optional<SpringSpec> spring;
};

struct WindowRectSample {
  std::array<float, 4> values{};
  std::array<float, 4> velocities{};
};

// The rectangle at `t`: along the spring until the end time, then the target.
WindowRectSample window_rect_transition_at(const WindowRectTransition& transition, double t);

// A resize requested at `t`; no spring jumps at the next frame.
WindowRectTransition start_window_rect_transition(
    const std::optional<WindowRectTransition>& running, const std::optional<SpringSpec>& spring,
    const std::array<float, 4>& current, const std::array<float, 4>& target, double t);

}  // namespace oskel
