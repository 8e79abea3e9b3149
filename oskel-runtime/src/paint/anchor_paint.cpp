#include "paint/anchor_paint.h"

#include <algorithm>
#include <cmath>

#include "oskel-runtime/layout_pass.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

namespace {

// A target at rest is drawn within half a pixel of its layout place.
constexpr float kMoved = 0.5f;  // device pixels

}  // namespace

std::array<float, 2> anchor_paint_shift(const WindowRuntimeCore& runtime, uint32_t index,
                                        std::array<float, 2> at) {
  const NodeList& nodes = runtime.tree.nodes;
  const RetainedNode& node = nodes[index];
  const NodeRare& rare = node.rare_or_empty();
  if (!rare.anchor || !rare.anchor->anchor_key) return {0, 0};
  const PaintFrame& paint = runtime.paint;
  const std::string& key = *rare.anchor->anchor_key;
  // The target painted earlier in this frame.
  std::optional<uint32_t> target;
  for (uint32_t i = 0; i < nodes.size() && !target; ++i) {
    if (i != index && i < paint.painted.size() && paint.painted[i] && nodes[i].key &&
        *nodes[i].key == key) {
      target = i;
    }
  }
  if (!target) return {0, 0};
  const Vec4& drawn = paint.rects[*target];
  if (drawn.x == 0 && drawn.y == 0 && drawn.z == 0 && drawn.w == 0) return {0, 0};
  const float s = runtime.window.device_scale;
  const std::array<float, 4>& laid = nodes[*target].window_rect;
  const float away = std::max({std::fabs(drawn.x - laid[0] * s), std::fabs(drawn.y - laid[1] * s),
                               std::fabs(drawn.x + drawn.z - laid[2] * s),
                               std::fabs(drawn.y + drawn.w - laid[3] * s)});
  if (!(away > kMoved)) return {0, 0};
  const std::array<float, 4> target_now{drawn.x / s, drawn.y / s, (drawn.x + drawn.z) / s,
                                        (drawn.y + drawn.w) / s};
  const std::array<float, 4>& own = node.window_rect;
  const float w = own[2] - own[0], h = own[3] - own[1];
  const float vw = runtime.window.viewport_size[0], vh = runtime.window.viewport_size[1];
  // Beside the drawn target, keeping what the layout added to the plain
  // placement (inherited scale, fitting) as an offset.
  const auto now = anchored_position(*rare.anchor, target_now, w, h, vw, vh);
  const auto laid_out = anchored_position(*rare.anchor, laid, w, h, vw, vh);
  return {now[0] + (own[0] - laid_out[0]) - at[0], now[1] + (own[1] - laid_out[1]) - at[1]};
}

}  // namespace oskel
