#pragma once
// What the paint build does with a scroll viewport's state: the pixel offset
// its content moves by and the fades towards edges that have more content
// beyond them. Whether a bottom-pinned viewport rests at its end is the
// scrolling's own test (`at_end`).

#include <optional>

#include "oskel-runtime/text_paint.h"

#include <cstdint>

namespace oskel {

// The offset applied to a viewport's children, in pixels: (offset + content
// start) x scale rounded to 1/64 pixel, so scrolled text does not shimmer
// between frames while sub-pixel positions stay smooth.
float scroll_paint_offset(float offset, float content_start, float scale);

// The fade of one viewport edge: its width and how far the fade's outer edge
// lies outside the viewport's edge (pixels).
struct EdgeFade {
  float width = 0;
  float outset = 0;
};

// The fade of an edge with `distance` points still to scroll towards it;
// `fade_size` is the viewport's fade setting (points). The fade eases in over
// the last 15 points: the content's coverage just inside the edge is
// 1 - clamp(distance / 15, 0, 1). Nothing when there is nothing to scroll.
std::optional<EdgeFade> edge_fade(float distance, float fade_size, float scale);

enum class FadeEdge : uint8_t { left = 0, top = 1, right = 2, bottom = 3 };

// Merges a viewport edge's fade into the clip its children inherit:
// `viewport_edge` is that edge's coordinate (pixels). The edge's fade
// replaces the inherited one when it is at least as wide, or when the
// viewport's edge lies further in than the inherited fade reaches.
void merge_edge_fade(ClipInput& clip, FadeEdge edge, const EdgeFade& fade, float viewport_edge);

struct WindowRuntimeCore;
struct NodePaintState;

// What a scroll viewport hands its children in the paint build: its scroll
// offset added to the shift they paint at, its rectangle (`rect`: x, y,
// width, height in pixels) narrowing their clip, and its edge fades.
// Nothing for a node that does not scroll.
void scroll_viewport_paint_state(const WindowRuntimeCore& runtime, uint32_t index, const Vec4& rect,
                                 NodePaintState& state);

}  // namespace oskel
