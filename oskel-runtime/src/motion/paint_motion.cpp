/*
 * Turns composed scene nodes into device-pixel rectangles for painting and tells whether geometry
 * is still in motion. scene_refresh goes first, because node_paint_motion reads only what
 * composing left on the node. Its result feeds snap_paint_rect, and the zoom it returns is the
 * parent zoom for the node's descendants, so an ancestor is handled before its children.
 * PixelSnapState carries a node's last snap record from one paint generation to the next.
 */
#include "motion/paint_motion.h"

#include <algorithm>
#include <cmath>

#include "oskel-motion/props.h"
#include "oskel-runtime/window_runtime.h"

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
  // Once movement stops the node still counts for 0.1 on the state's clock: settled at 2.00, it is
  // settling at 2.05 and no longer at 2.15.
  return e.moving || state.clock - e.settled_at < 0.1;
}

// Distance alone is not enough: a follower crossing its goal at velocity 2 has no distance left
// but is still moving.
bool follower_unsettled(const ScrollFollower& f) {
  return std::fabs(f.value - f.goal) > 1.0f / 128 || std::fabs(f.velocity) > 0.5f ||
         f.residue > 0.01f;
}

bool viewport_busy(const ViewportScroll& v) {
  return v.spring_y_running || v.spring_x_running || v.goal_y || v.momentum_y != 0 ||
         v.momentum_x != 0 || v.recently_moved || v.compensation_running || v.settle_countdown != 0;
}

}  // namespace

// Returns at the first mover found. A flight counts by being listed at all, the other entries only
// while their own state says they move.
bool motion_moves_geometry(const WindowRuntimeCore& runtime) {
  if (!runtime.moves.flights.empty()) return true;
  for (const auto& entry : runtime.scroll.growth.states)
    if (entry.second.busy) return true;
  for (const auto& entry : runtime.moves.row_motion.stacks)
    if (entry.second.moving) return true;
  for (const auto& entry : runtime.scroll.growth.followers)
    if (follower_unsettled(entry.second)) return true;
  for (const auto& entry : runtime.scroll.viewports)
    if (viewport_busy(entry.second)) return true;
  const MotionStore& store = runtime.motion.store;
  for (const uint32_t slot : store.active) {
    const PropId p = store.tracks[slot].prop;
    if (p == prop::kFrame || p == prop::kOffset || p == prop::kTravel) return true;
  }
  return false;
}

void scene_refresh(MotionWorld& world) {
  scene_compose_now(world);
}

std::optional<PaintMotion> node_paint_motion(const MotionWorld& world, NodeId id,
                                             const std::array<float, 4>& window_rect, float scale,
                                             const PaintZoom& parent, float element_scale) {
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
  const float own = c.scale[0] * std::max(element_scale, 0.0f);
  PaintZoom zoom = parent;
  if (own != 1) {
    const auto pivot = parent.map(c.pivot[0], c.pivot[1]);
    // The shift keeps the pivot where the parent put it. With an identity parent, own scale 2 and
    // pivot x 10, the shift is 10 - 20 = -10, so x 10 stays at 10 and x 15 lands on 20.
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
  // `window_rect` holds edges, hence the subtractions. No zoom is applied here, so a zoomed node
  // differs from its layout and snapping sees it as away from rest.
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
  // What the node's snapping gave when it was last painted, the frame before.
  auto [held, fresh] = state.held.try_emplace(id);
  std::optional<SnapRecord> previous;
  // Only a record from the generation just before counts: one stamped 7 serves generation 8, but
  // not 9, nor a second call within 7.
  if (!fresh && held->second.stamp + 1 == state.generation && held->second.record.present)
    previous = held->second.record;
  // A node still drawn between pixels that now resizes evenly goes on
  // with the snapping that blends it onto its pixels.
  const auto holds = [&](float SnapEdges::*lo, float SnapEdges::*hi, float o) {
    return snap_hold_axis(current.*lo - o, current.*hi - o, previous->raw.*lo, previous->raw.*hi,
                          previous->snapped.*lo, previous->snapped.*hi)
        .has_value();
  };
  // Testing `previous` first matters, since `holds` dereferences it.
  const bool hand_over = previous && previous->blending() &&
                         (holds(&SnapEdges::left, &SnapEdges::right, offset[0]) ||
                          holds(&SnapEdges::top, &SnapEdges::bottom, offset[1]));
  if (away > 1.0f / 64.0f || settling(state, id) || hand_over) {
    index = snap_track_motion(state, id, current, layout, offset, immediate).index;
  }
  SnapRecord record;
  const SnapEdges snapped = snap_node_rect(state, id, nullptr, current, layout, offset, 1.0f, index,
                                           parent, &record, previous ? &*previous : nullptr);
  // Stored for resting nodes too, so the next generation can pick it up. `previous` is a copy, so
  // overwriting the entry leaves it intact.
  held->second = {record, state.generation};
  if (out) *out = record;
  return snapped;
}

}  // namespace oskel
