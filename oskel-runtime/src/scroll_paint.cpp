/*
 * Pure arithmetic for painting scrolled content: offsets snapped to fractions of a pixel, and
 * fades at viewport edges that are sized by edge_fade and joined with an inherited clip by
 * merge_edge_fade.
 */
#include "oskel-runtime/scroll_paint.h"

#include <algorithm>
#include <cmath>

namespace oskel {

float scroll_paint_offset(float offset, float content_start, float scale) {
  // Doubles keep the fraction of large offsets. The result is snapped to 1/64 pixel: 10.01 at
  // scale 2 is 20.02 and becomes 20.015625.
  const double px = (double(offset) + double(content_start)) * double(scale);
  return float(std::round(px * 64) / 64);
}

bool pinned_at_end(float content_end, float pin_offset, float offset) {
  return std::abs(content_end - (pin_offset + offset)) < 0.5f;
}

std::optional<EdgeFade> edge_fade(float distance, float fade_size, float scale) {
  constexpr float kEaseDistance = 15;
  const float u = std::clamp(distance / kEaseDistance, 0.0f, 1.0f);
  const float full = fade_size * scale;
  if (!(u > 1e-7f) || !(full > 0)) return std::nullopt;
  if (u >= 0.99999997f) return EdgeFade{full, 0};
  // v inverts the clip ramp x^2 (3 - 2x) at 1 - u: widening the ramp by
  // 1 / (1 - v) and moving it out by v of its width leaves coverage 1 - u
  // just inside the edge.
  const float t = std::clamp(2 * u - 1, -1.0f, 1.0f);
  // At distance 7.5, u is 0.5 and v is 0.5, so the width is twice `full` and the outset equals
  // `full`. The cap of 0.995 keeps the divisor above zero.
  const float v = std::clamp(0.5f + std::sin(std::asin(t) / -3), 0.0f, 0.995f);
  const float width = full / (1 - v);
  return EdgeFade{width, v * width};
}

void merge_edge_fade(ClipInput& clip, FadeEdge edge, const EdgeFade& fade, float viewport_edge) {
  const int i = static_cast<int>(edge);
  const bool start = edge == FadeEdge::left || edge == FadeEdge::top;
  float* outer = nullptr;
  switch (edge) {
    case FadeEdge::left:
      outer = &clip.fade_rect.x;
      break;
    case FadeEdge::top:
      outer = &clip.fade_rect.y;
      break;
    case FadeEdge::right:
      outer = &clip.fade_rect.z;
      break;
    case FadeEdge::bottom:
      outer = &clip.fade_rect.w;
      break;
  }
  // An inherited top fade from 0 with width 20 reaches 20. A viewport edge at 30 lies further in
  // and replaces it, even with a narrower fade.
  const float inherited_reach = start ? *outer + clip.fade[i] : *outer - clip.fade[i];
  const bool further_in = start ? viewport_edge > inherited_reach : viewport_edge < inherited_reach;
  if (fade.width >= clip.fade[i] || further_in) {
    clip.fade[i] = fade.width;
    *outer = start ? viewport_edge - fade.outset : viewport_edge + fade.outset;
  }
}

}  // namespace oskel
