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
  const std::array<float, 4> target_now{drawn.x / s, drawn.y / s, (drawn.x + drawn.z) / s,
                                        (drawn.y + drawn.w) / s};
  // Drawn at the scale of what its target shows under, gap and all.
  const float k = anchor_inherited_scale(runtime.motion, nodes, index);
  AnchorSpec spec = *rare.anchor;
  spec.gap *= k;
  const std::array<float, 4>& own = node.window_rect;
  const float w = (own[2] - own[0]) * k, h = (own[3] - own[1]) * k;
  const float vw = runtime.window.viewport_size[0], vh = runtime.window.viewport_size[1];
  // Beside the target where it is drawn: a target that scrolled, moves or
  // flies takes the node along, and a node whose layout place changed only
  // because its target scrolled does not travel there on its own.
  const auto now = anchored_position(spec, target_now, w, h, vw, vh);
  const float away = std::max(std::fabs(now[0] - at[0]), std::fabs(now[1] - at[1])) * s;
  if (!(away > kMoved)) return {0, 0};
  return {now[0] - at[0], now[1] - at[1]};
}

PaintZoom anchor_zoom(const WindowRuntimeCore& runtime, uint32_t index, const PaintZoom& parent) {
  const NodeList& nodes = runtime.tree.nodes;
  const RetainedNode& node = nodes[index];
  if (!node.rare || !node.rare->anchor) return parent;
  const float k = anchor_inherited_scale(runtime.motion, nodes, index);
  if (k == 1) return parent;
  const float x = node.window_rect[0], y = node.window_rect[1];
  const std::array<float, 2> corner = parent.map(x, y);
  PaintZoom zoom;
  zoom.scale = parent.scale * k;
  zoom.shift = {corner[0] - x * zoom.scale, corner[1] - y * zoom.scale};
  return zoom;
}

bool anchor_placed(const WindowRuntimeCore& runtime, uint32_t index) {
  const NodeList& nodes = runtime.tree.nodes;
  const NodeRare& rare = nodes[index].rare_or_empty();
  return rare.anchor && rare.anchor->anchor_key && index > 0 &&
         anchor_target(nodes, index, *rare.anchor->anchor_key).has_value();
}

}  // namespace oskel
