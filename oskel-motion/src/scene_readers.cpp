/*
 * Reads what a node currently shows, and sets or animates single-number properties. Most readers
 * turn the node id into an index, look for a track slot and read its lanes from the store's
 * `current` column, so they see the values last written there. Without a usable track they fall
 * back to the scene node, a fixed rest value or the caller's fallback. An empty optional stands
 * for an unknown node or a property with no answer. travel_shift also samples velocities, and
 * set_scalar_prop is the one function here that changes the world.
 */
#include <array>
#include <cmath>

#include "oskel-motion/color.h"
#include "oskel-motion/scene.h"

namespace oskel {

namespace {

// Keeps the first two lanes and turns the next two into differences, so edges {10, 20, 110, 70}
// become {10, 20, 100, 50}. Missing lanes count as zero: a single lane of 0.5 gives {0.5, 0, -0.5,
// 0}.
std::array<float, 4> rect_form(std::span<const float> lanes) {
  std::array<float, 4> v{};
  for (std::size_t j = 0; j < std::min<std::size_t>(lanes.size(), 4); ++j) v[j] = lanes[j];
  return {v[0], v[1], v[2] - v[0], v[3] - v[1]};
}

// The span points into the `current` column, which can grow when a track is added, so finish
// reading it before changing the store.
std::span<const float> track_lanes(const MotionStore& store, std::uint32_t slot) {
  return {&store.current[store.first_lane[slot]], store.lane_count[slot]};
}

}  // namespace

std::optional<std::array<float, 2>> scene_offset_value(const MotionWorld& world, NodeId id) {
  const auto index = scene_node_index(world, id);
  if (!index) return std::nullopt;
  const auto slot = scene_live_slot(world, *index, prop::kOffset);
  // A known node without a track has a zero offset; the empty answer is kept for an unknown node.
  if (!slot) return std::array<float, 2>{0, 0};
  const auto lanes = track_lanes(world.store, *slot);
  return std::array<float, 2>{lanes[0], lanes.size() > 1 ? lanes[1] : 0.0f};
}

std::optional<std::array<float, 4>> scene_prop_current(const MotionWorld& world, NodeId id,
                                                       PropId prop) {
  const auto index = scene_node_index(world, id);
  if (!index) return std::nullopt;
  if (const auto slot = scene_live_slot(world, *index, prop))
    return rect_form(track_lanes(world.store, *slot));
  const SceneNode& node = world.scene.nodes[*index];
  switch (prop) {
    case prop::kOpacity:
      // Same shape as rect_form gives a one-lane track, so callers read an opacity of 0.8 as {0.8,
      // 0, -0.8, 0} whether or not a track holds it.
      return std::array<float, 4>{node.opacity, 0, -node.opacity, 0};
    case prop::kFrame:
      return std::array<float, 4>{node.frame.x, node.frame.y, node.frame.width, node.frame.height};
    case prop::kScale:
    case prop::kPresence:
      return std::array<float, 4>{1, 0, -1, 0};
    case prop::kRadius:
      return rect_form(node.radius);
    case prop::kFill: {
      float lanes[4];
      color_to_lanes(node.fill, lanes);
      return rect_form(lanes);
    }
    case prop::kOffset:
    case prop::kRotation:
    case prop::kBlur:
    case prop::kMask:
      return std::array<float, 4>{};
    default:
      return std::nullopt;
  }
}

std::optional<Rgba> sample_color_track(const MotionWorld& world, NodeId id, PropId prop) {
  const auto index = scene_node_index(world, id);
  if (!index) return std::nullopt;
  if (const auto slot = scene_live_slot(world, *index, prop)) {
    const auto lanes = track_lanes(world.store, *slot);
    // A track with fewer than four lanes cannot hold a color, so the static value is tried
    // instead.
    if (lanes.size() >= 4) return lanes_to_color_linear(lanes);
  }
  if (prop == prop::kFill) {
    // Through the lanes a track would hold, so that a static fill reads as
    // a running one would: alpha clamped, a transparent one all zero.
    std::array<float, 4> lanes{};
    color_to_lanes(world.scene.nodes[*index].fill, lanes);
    return lanes_to_color_linear(lanes);
  }
  if (prop > 10 || prop == prop::kScroll) return std::nullopt;
  const auto value = scene_static_value(world, *index, prop);
  if (!value) return std::nullopt;
  return lanes_to_color_linear(*value);
}

// Requires a track on the active list, so once the motion has settled the caller gets its
// fallback, not the lanes the track still holds.
Rgba animated_color_or(const MotionWorld& world, NodeId id, PropId prop, const Rgba& fallback) {
  const auto slot = motion_find_track(world.store, id, prop);
  if (!slot || !motion_track_active(world.store, *slot) || !scene_node_index(world, id))
    return fallback;
  const auto lanes = track_lanes(world.store, *slot);
  if (lanes.size() < 4) return fallback;
  return lanes_to_color_linear(lanes);
}

bool scene_node_resting_at(const MotionWorld& world, NodeId id, const Rect& rect) {
  const auto index = scene_node_index(world, id);
  if (!index) return false;
  const SceneNode& node = world.scene.nodes[*index];
  if (node.phase != kShown || node.travelling) return false;
  const auto current = scene_prop_current(world, id, prop::kFrame);
  // The comparison is exact, so a frame a fraction of a unit away is not resting.
  if (!current || !((*current)[0] == rect.x && (*current)[1] == rect.y &&
                    (*current)[2] == rect.width && (*current)[3] == rect.height))
    return false;
  // With no active track in the whole store, the walk over this node's tracks can be skipped.
  return world.store.active.empty() || !node_has_live_tracks(world.store, id);
}

std::array<float, 4> travel_shift(const MotionWorld& world, const TravelRecord& record) {
  if (!record.has_pivot) return {0, 0, 0, 0};
  std::array<float, 2> factor{1, 1}, rate{0, 0};
  if (scene_node_index(world, record.node)) {
    // The count of two is what allows the read of lane `first + 1` below.
    if (const auto slot = motion_find_track(world.store, record.node, prop::kTravel);
        slot && world.store.lane_count[*slot] == 2) {
      std::array<float, 2> values{}, velocities{};
      if (motion_sample_track(world.store, motion_track_handle(world.store, *slot), values,
                              velocities)) {
        const std::uint32_t first = world.store.first_lane[*slot];
        factor = {world.store.current[first], world.store.current[first + 1]};
        rate = velocities;
      }
    }
  }
  const auto [x, y] = record.position;
  const auto [ox, oy] = record.pivot;
  const auto [vx, vy] = record.velocity;
  // A factor of 1 gives no shift. Position 30, pivot 10 and factor 0.5 give (30 - 10) * 0.5 = 10.
  return {(x - ox) * (1 - factor[0]), (y - oy) * (1 - factor[1]),
          factor[0] * vx + (ox - x) * rate[0], factor[1] * vy + (oy - y) * rate[1]};
}

// With `now` set the target is applied at once, even if a motion is already heading there.
// Otherwise a property with no target yet is first put at `start`, so that the animation has a
// place to leave from. `duration` and `bounce` matter only when no transition is passed.
void set_scalar_prop(MotionWorld& world, NodeId id, PropId prop, std::uint8_t kind, bool now,
                     const std::optional<Transition>& transition, float target, float start,
                     float duration, float bounce) {
  if (!scene_node_index(world, id)) return;
  if (now) {
    scene_set_scalar_now(world, id, prop, kind, target);
    return;
  }
  if (const auto final_target = prop_target_scalar(world.store, id, prop)) {
    // Repeating a call with the same target ends here and leaves the running motion alone.
    if (*final_target == target) return;
  } else {
    scene_set_scalar_now(world, id, prop, kind, start);
  }
  const Transition t = transition ? *transition : presence_transition(duration, bounce);
  scene_animate_scalar_with(world, id, prop, target, t, kind);
}

}  // namespace oskel
