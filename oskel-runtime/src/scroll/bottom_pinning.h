#pragma once
// The painted offset of a viewport pinned to its end: it follows where the
// child that ends the content is drawn now, not where it was laid out, so
// content growing at the bottom slides in without a jump.

#include <cstdint>
#include <optional>
#include <string_view>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// How far the child is drawn below its laid-out place, less how far the
// viewport's painted bottom `bottom` lies below its laid-out bottom. Absent
// while the child has no drawn frame.
std::optional<double> child_scene_shift(const WindowRuntimeCore& runtime, uint32_t viewport,
                                        uint32_t child, double bottom);

// The y offset a pinned viewport paints with; absent when the viewport is
// not pinned or nothing is drawn yet (then its y offset applies).
std::optional<double> apply_bottom_pinning(const WindowRuntimeCore& runtime, uint32_t viewport,
                                           double bottom);

// The nearest vertically scrolling viewport around the live node `key`
// names (the node itself included).
std::optional<uint32_t> nearest_vertical_viewport(const WindowRuntimeCore& runtime,
                                                  std::string_view key);

}  // namespace oskel
