#pragma once
// Scroll motion: once per frame every viewport's offsets move on towards a
// scroll-to goal on a spring, coast with a fling's friction, or follow the
// end of their content while pinned. Also the scroll ranges the motion
// clamps against.

#include <cstdint>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Fling friction: a velocity v decays as v e^(-k t) and travels v / k in all.
inline constexpr float kFlingFriction = 2.002f;

// Whether node `index` scrolls vertically / horizontally.
bool is_vertical_viewport(const RetainedNode& node);
bool is_horizontal_viewport(const RetainedNode& node);

// The content extent below the viewport's top minus its height: negative
// when the content is shorter than the viewport.
double vertical_scroll_range(const WindowRuntimeCore& runtime, uint32_t index);
// The same across: the children's right edges against the viewport's width.
double horizontal_scroll_extent(const WindowRuntimeCore& runtime, uint32_t index);

// Advances every viewport by `dt` seconds of motion time; true while
// anything still moves (a spring, a fling above 1 pt/s). With dt = 0 it only
// re-clamps and re-pins against the present layout.
bool step_scroll_motion(WindowRuntimeCore& runtime, float dt);

// A pinnable viewport counts as at its end while less than half a point
// from it: scrolling half a point away unpins it, and motion does not pin it
// again until it comes back nearer.
inline bool at_end(double offset, double max) {
  return offset > max - 0.5;
}

// The fling velocity that travels exactly `distance` points in all.
inline float fling_for_distance(float distance) {
  return distance * kFlingFriction;
}

}  // namespace oskel
