#pragma once
// Sticky elements: while its scroll viewport scrolls, a sticky element is
// shifted to stay its inset from the viewport's top, bottom or left edge,
// but never out of its parent's padded box.

#include <array>
#include <cstdint>
#include <unordered_map>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// How node `index` sticks now: its own edge (255: not sticky), inset and
// whether the inset is measured to its bottom; a header that a pending
// scroll request holds sticks to the top at the request's offset.
struct StickyPlace {
  uint8_t sticky_edge = 255;
  float sticky_inset = 0;
  bool sticky_to_bottom = false;
};
StickyPlace sticky_spec_for_node(const WindowRuntimeCore& runtime, uint32_t index);

// The shift (x, y, points) that keeps sticky node `index` in place under its
// viewport's present offsets; (0, 0) for a node that is not sticky, has no
// viewport, or whose room is not finite.
std::array<float, 2> sticky_shift(const WindowRuntimeCore& runtime, uint32_t index);

// Where node `index` shows in the window (x0, y0, x1, y1, points): its
// layout place less the offsets of the viewports around it, moved by its
// own sticking and that of its ancestors, and placed beside its anchor
// target where that target shows. Scroll and sticky walks stop at an
// anchored element, which is placed against the window.
std::array<float, 4> sticky_node_rect(const NodeList& nodes,
                                      const std::unordered_map<NodeId, ViewportScroll>& viewports,
                                      uint32_t index, float window_width, float window_height);

// How far below the top of vertical viewport `viewport` headers stuck to it
// reach, for bringing `target` into view below them. `needs_scroll` is
// false when the target lies in a stuck header and shows whole already.
struct StuckInset {
  bool needs_scroll = true;
  float inset = 0;
};
StuckInset sticky_top_inset(const WindowRuntimeCore& runtime, uint32_t viewport, uint32_t target);

}  // namespace oskel
