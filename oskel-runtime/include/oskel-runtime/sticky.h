#pragma once
// Sticky elements: while its scroll viewport scrolls, a sticky element is
// shifted to stay its inset from the viewport's top, bottom or left edge,
// but never out of its parent's padded box.

#include <array>
#include <cstdint>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The shift (x, y, points) that keeps sticky node `index` in place under its
// viewport's present offsets; (0, 0) for a node that is not sticky, has no
// viewport, or whose room is not finite.
std::array<float, 2> sticky_shift(const WindowRuntimeCore& runtime, uint32_t index);

}  // namespace oskel
