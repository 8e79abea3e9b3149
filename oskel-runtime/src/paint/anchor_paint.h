#pragma once
// Anchored elements in the paint build: a pop-over stays beside its target
// where the target is drawn this frame, so it follows a target that moves
// or flies instead of staying at the target's layout place.

#include <array>
#include <cstdint>

#include "oskel-runtime/paint_zoom.h"

namespace oskel {

struct WindowRuntimeCore;

// How far (points) node `index`, about to be drawn with its top left at
// `at` (points), moves to sit beside its anchor target as painted earlier in
// this frame; (0, 0) when it is not anchored, its target was not painted,
// or the target is where it showed when the layout placed the node.
std::array<float, 2> anchor_paint_shift(const WindowRuntimeCore& runtime, uint32_t index,
                                        std::array<float, 2> at);

// The zoom an anchored node `index` draws with inside `parent`: scaled about
// its top left by the scales its target shows under now (`parent` itself
// for any other node).
PaintZoom anchor_zoom(const WindowRuntimeCore& runtime, uint32_t index, const PaintZoom& parent);

// Whether the layout placed node `index` beside an anchor target: its place
// is where the target shows, so the viewports around it do not move it.
bool anchor_placed(const WindowRuntimeCore& runtime, uint32_t index);

}  // namespace oskel
