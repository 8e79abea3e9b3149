#pragma once
// The parts of scroll motion that follow a viewport's growth child: the
// tail (the offset that shows the end of the laid-out content while rows
// still animate) and the spring back to it, and the compensation a pinned
// viewport paints with while its own frame moves or its rows grow.

#include <cstdint>
#include <optional>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

struct GrowthTail {
  std::optional<double> tail;  // present while the growth child is busy
  bool hold_pin = false;       // a request is on its way while rows grow
};

// Whether a pending scroll request moves this viewport.
bool viewport_has_pending_request(const WindowRuntimeCore& runtime, uint32_t viewport);

// The tail of viewport `index` before its vertical step: starts, retargets
// or ends a spring back to it. `range` is the vertical range when the
// viewport scrolls vertically.
GrowthTail growth_tail_step(WindowRuntimeCore& runtime, uint32_t index, ViewportScroll& s,
                            std::optional<double> range);

// What a new entry of viewport `index` starts with: only a viewport whose
// element sticks to its end compensates its own frame's motion, and until
// its animated frame first meets its laid-out frame (it may still be
// entering or travelling) that motion is not its own and is not
// compensated; reads of what it holds wait meanwhile.
void begin_frame_compensation(const WindowRuntimeCore& runtime, uint32_t index, ViewportScroll& s);

// Moves the compensation of viewport `index` by `elapsed` seconds of paint
// time; true while it is nonzero or changed.
bool step_scroll_compensation(WindowRuntimeCore& runtime, uint32_t index, ViewportScroll& s,
                              float elapsed);

}  // namespace oskel
