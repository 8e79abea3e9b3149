/*
 * Turns a scroll viewport's state into what its children paint with: a shift in 1/64 pixel steps,
 * a narrowed clip and fades at its edges. scroll_viewport_paint_state drives the other functions
 * and writes into the NodePaintState it is given, clip and shift first, then the fades, which it
 * merges in a local ClipInput and copies back at the end. Offsets, distances and the fade setting
 * come in as points and are scaled here, while the rectangle, clip and fade values are pixels.
 */
#include "scroll/scroll_paint.h"

#include <algorithm>
#include <cmath>

#include "oskel-runtime/scroll_motion.h"
#include "oskel-runtime/window_runtime.h"
#include "scroll/bottom_pinning.h"

namespace oskel {

float scroll_paint_offset(float offset, float content_start, float scale) {
  // Worked in double up to the final rounding: an offset of 10.3 at scale 1.5 is 15.45 pixels,
  // 988.8 steps, and becomes 989 / 64 = 15.453125.
  const double px = (double(offset) + double(content_start)) * double(scale);
  return float(std::round(px * 64) / 64);
}

std::optional<EdgeFade> edge_fade(float distance, float fade_size, float scale) {
  constexpr float kEaseDistance = 15;
  const float u = std::clamp(distance / kEaseDistance, 0.0f, 1.0f);
  const float full = fade_size * scale;
  // The negated tests also turn away a fade size that is not a number.
  if (!(u > 1e-7f) || !(full > 0)) return std::nullopt;
  if (u >= 0.99999997f) return EdgeFade{full, 0};
  // v inverts the clip ramp x^2 (3 - 2x) at 1 - u: widening the ramp by
  // 1 / (1 - v) and moving it out by v of its width leaves coverage 1 - u
  // just inside the edge.
  const float t = std::clamp(2 * u - 1, -1.0f, 1.0f);
  // The cap of 0.995 keeps the division below finite, so a fade is at most 200 times its full
  // width. Halfway, at 7.5 points, t is 0 and v is 0.5: a full width of 40 pixels becomes 80, with
  // 40 of them outside the edge.
  const float v = std::clamp(0.5f + std::sin(std::asin(t) / -3), 0.0f, 0.995f);
  const float width = full / (1 - v);
  return EdgeFade{width, v * width};
}

void merge_edge_fade(ClipInput& clip, FadeEdge edge, const EdgeFade& fade, float viewport_edge) {
  // The enum's values index clip.fade, so their order must stay that of the fade_rect components
  // chosen below.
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
  // The inner end of the inherited fade. A left fade starting at 100 and 20 wide reaches 120, so a
  // viewport edge at 130 replaces it even with a narrower fade.
  const float inherited_reach = start ? *outer + clip.fade[i] : *outer - clip.fade[i];
  const bool further_in = start ? viewport_edge > inherited_reach : viewport_edge < inherited_reach;
  if (fade.width >= clip.fade[i] || further_in) {
    clip.fade[i] = fade.width;
    *outer = start ? viewport_edge - fade.outset : viewport_edge + fade.outset;
  }
}

void scroll_viewport_paint_state(const WindowRuntimeCore& runtime, uint32_t index, const Vec4& rect,
                                 NodePaintState& state) {
  const RetainedNode& node = runtime.tree.nodes[index];
  const NodeRare& rare = node.rare_or_empty();
  if (rare.scroll_mode == ScrollMode::none) return;
  const float scale = runtime.window.device_scale;
  const Vec4 own{rect.x, rect.y, rect.x + rect.z, rect.y + rect.w};
  state.clip = {std::max(state.clip.x, own.x), std::max(state.clip.y, own.y),
                std::min(state.clip.z, own.z), std::min(state.clip.w, own.w)};
  const bool across = rare.scroll_axes != ScrollAxes::vertical;
  const bool down = rare.scroll_axes != ScrollAxes::horizontal;
  const auto found = runtime.scroll.viewports.find(node.node_id);
  const bool scrolled = found != runtime.scroll.viewports.end();
  // A viewport without an entry adds no shift, but its clip above still applies.
  if (scrolled && across) {
    state.scroll[0] += scroll_paint_offset(static_cast<float>(found->second.x), 0, scale);
  }
  if (scrolled && down) {
    // A pinned viewport follows its end child where it is drawn now, and a
    // compensating one stays still while its own frame moves.
    const double bottom = (double{rect.y} + rect.w) / scale;
    const double y = apply_bottom_pinning(runtime, index, bottom).value_or(found->second.y) +
                     found->second.compensation();
    state.scroll[1] += scroll_paint_offset(static_cast<float>(y), 0, scale);
  }

  const float fade_size = node.appearance.extras ? node.appearance.extras->edge_fade : 0.0f;
  if (!(fade_size > 0)) return;
  // A viewport nobody scrolled yet rests at its start.
  ViewportScroll s;
  if (scrolled) {
    s = found->second;
  } else {
    if (down) s.y_max = std::max(0.0, vertical_scroll_range(runtime, index));
    if (across) s.x_max = std::max(0.0, horizontal_scroll_extent(runtime, index));
  }
  // Starts from the inherited fades so that each merge compares with them, and a later edge sees
  // what an earlier one left.
  ClipInput clip{state.clip, state.fade, state.fade_rect};
  const auto merge = [&](FadeEdge edge, double distance, float viewport_edge) {
    if (const auto fade = edge_fade(static_cast<float>(distance), fade_size, scale)) {
      merge_edge_fade(clip, edge, *fade, viewport_edge);
    }
  };
  if (down) {
    merge(FadeEdge::top, s.y, own.y);
    merge(FadeEdge::bottom, s.y_max - s.y, own.w);
  }
  if (across) {
    merge(FadeEdge::left, s.x, own.x);
    merge(FadeEdge::right, s.x_max - s.x, own.z);
  }
  state.fade = clip.fade;
  state.fade_rect = clip.fade_rect;
}

}  // namespace oskel
