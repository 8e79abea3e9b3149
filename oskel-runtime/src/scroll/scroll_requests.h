#pragma once
// The arithmetic of a frame's programmatic scrolling: where a keyed scroll
// target is revealed, how far a caret reveal moves a container, where an
// animated scroll to the end starts, where a page request lands, and how an
// animated scroll-to limits its starting velocity. The frame applies these
// to the scroll states after its commit.

#include <optional>
#include <string>
#include <string_view>

namespace oskel {

// The reveal path of a keyed scroll state's pending target: the state's key
// path without its unkeyed segments (those starting with "#"), then the
// target key; the target alone when nothing of the path remains.
std::string keyed_target_reveal_path(std::string_view state_path, std::string_view target);

// How far a container scrolls on one axis to show a caret at `position`
// (from the viewport start) of `extent`, in a viewport of `viewport`, with
// the container's reveal margin. Nothing when the caret is visible.
std::optional<float> caret_reveal_delta(float position, float extent, float viewport,
                                        float reveal_margin);

// Where an animated scroll to the end starts: at most two viewports before
// the end, never before the offset it was asked from. Nothing when the
// scroll jumps instead (no animation asked, reduced motion, settling, or
// less than half a point to go).
std::optional<double> scroll_to_end_start(double offset, double maximum, float viewport,
                                          bool animate, bool reduce_motion, bool settling);

// The offset after `count` pages (0.9 of the viewport each), within
// [0, maximum].
double page_offset(double offset, float viewport, int count, double maximum);

// A container that pins to its end is pinned when less than half a point
// from it.
bool pinned_after_scroll(bool pins_to_end, double offset, double maximum);

// An animated scroll-to's velocity: a velocity towards the target faster
// than 2π / duration × distance is limited to that speed; one pointing away
// is kept. `offset` is the offset the animation starts from.
float limit_scroll_velocity(float velocity, double offset, double target, float duration);

}  // namespace oskel
