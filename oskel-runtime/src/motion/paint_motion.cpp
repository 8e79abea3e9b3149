#include "motion/paint_motion.h"

#include <algorithm>
#include <cmath>

namespace oskel {

namespace {

SnapEdges edges_of(const Vec4& r) {
  return {r.x, r.y, r.x + r.z, r.y + r.w};
}

// Whether the node moved within the last frames and may still be settling.
bool settling(const PixelSnapState& state, NodeId id) {
  const auto it = state.motion.find(id);
  if (it == state.motion.end()) return false;
  const SnapMotionEntry& e = it->second;
  return e.moving || state.clock - e.settled_at < 0.1;
}

}  // namespace

void scene_compose_pending(MotionWorld& world) {
  scene_compose_now(world);
}

std::optional<PaintMotion> node_paint_motion(const MotionWorld& world, NodeId id,
                                             const std::array<float, 4>& window_rect, float scale,
                                             const PaintZoom& parent) {
  const auto index = scene_node_index(world, id);
  if (!index) return std::nullopt;
  const SceneNode& node = world.scene.nodes[*index];
  if (!node.composed) return std::nullopt;
  const ComposedNode& c = *node.composed;
  if (!c.shown_while_exiting) return std::nullopt;

  PaintMotion m;
  m.phase = c.phase;
  m.opacity = std::clamp(c.opacity, 0.0f, 1.0f);
  m.blur = c.blur;
  m.radius = c.radius;

  // The node's own zoom about its pivot, inside its parent's.
  const float own = c.scale[0];
  PaintZoom zoom = parent;
  if (own != 1) {
    const auto pivot = parent.map(c.pivot[0], c.pivot[1]);
    zoom.scale = parent.scale * own;
    zoom.shift = {pivot[0] - c.pivot[0] * zoom.scale, pivot[1] - c.pivot[1] * zoom.scale};
  }
  m.zoom = zoom;
  m.rotation = c.rotation;
  const auto pivot = zoom.map(c.pivot[0], c.pivot[1]);
  m.pivot = {pivot[0] * scale, pivot[1] * scale};
  const auto lt = zoom.map(c.rect[0], c.rect[1]);
  m.rect = {lt[0] * scale, lt[1] * scale, c.rect[2] * zoom.scale * scale,
            c.rect[3] * zoom.scale * scale};
  m.layout = {window_rect[0] * scale, window_rect[1] * scale,
              (window_rect[2] - window_rect[0]) * scale, (window_rect[3] - window_rect[1]) * scale};
  return m;
}

SnapEdges snap_paint_rect(PixelSnapState& state, NodeId id, const PaintMotion& motion,
                          bool immediate, const SnapRecord* parent, SnapRecord* out,
                          std::array<float, 2> offset) {
  const SnapEdges current = edges_of(motion.rect);
  const SnapEdges layout = edges_of(motion.layout);
  uint32_t index = 0;
  // The scene keeps frames on a 1/64 pixel grid: closer than that is at rest.
  const float away = std::max(
      {std::fabs(current.left - layout.left), std::fabs(current.top - layout.top),
       std::fabs(current.right - layout.right), std::fabs(current.bottom - layout.bottom)});
  if (away > 1.0f / 64.0f || settling(state, id)) {
    index = snap_track_motion(state, id, current, layout, offset, immediate).index;
  }
  return snap_node_rect(state, current, layout, offset, index, parent, out);
}

}  // namespace oskel
