#pragma once
// Wheel and two-axis scroll input: which scroll viewport under the pointer
// takes a delta, and whether as a fling that the scroll motion plays out or
// as an immediate change of its offset. Deltas are logical points; a
// positive delta moves towards the start of the content.
//
// A wheel delta becomes a fling that travels exactly the delta's distance,
// however small; a further delta in the same direction adds its distance to
// what is still to go.

#include <cstdint>
#include <optional>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// How the OS reported a wheel step.
struct HostWheel {
  double dx = 0;
  double dy = 0;
  bool lines = true;  // notches of a wheel; else physical pixels
  bool shift = false;
  bool ctrl = false;
  GesturePhase phase = GesturePhase::changed;
};

// One wheel line scrolls this many logical points.
inline constexpr float kWheelLinePoints = 40;

// The host's wheel event at window point (x, y): lines become 40 points
// each, pixels are divided by the scale factor; with Shift and no vertical
// part the delta goes across. With Control it zooms an element that takes
// pinches; otherwise it is a step of a wheel sequence, which viewports
// take as `route_wheel` does.
void host_wheel(WindowRuntimeCore& runtime, float x, float y, const HostWheel& wheel);

// Wheel input: across when |dx| > |dy| and a horizontal viewport is under
// the pointer, else as a vertical fling.
void route_wheel(WindowRuntimeCore& runtime, float x, float y, float dx, float dy);
void route_vertical_fling(WindowRuntimeCore& runtime, float x, float y, float dy);
// Two-axis scroll input: across input, and any input while an element takes
// two-axis scrolling, is a step of a wheel sequence; other vertical input
// moves the offset at once.
void route_gesture_input(WindowRuntimeCore& runtime, float x, float y, float dx, float dy);
// Vertical scrolling that moves the offset at once.
void scroll_by_delta(WindowRuntimeCore& runtime, float x, float y, float dy);

// One step of a wheel sequence: the sequence's first step decides its axis;
// horizontal steps move the locked viewport's x offset at once.
void apply_wheel_scroll(WindowRuntimeCore& runtime, uint64_t sequence, float x, float y, float dx,
                        float dy);

// The topmost viewport under (x, y) that scrolls on the axis, not leaving,
// not disabled and inside the focus trap, hit as the last paint showed it
// (its painted rectangle, else its layout one, turned and clipped by its
// parent).
std::optional<uint32_t> scroll_candidate_at(const WindowRuntimeCore& runtime, float x, float y,
                                            bool horizontal);

// The scroll record of viewport `index`, made on first use.
ViewportScroll& viewport_scroll_entry(WindowRuntimeCore& runtime, uint32_t index);

}  // namespace oskel
