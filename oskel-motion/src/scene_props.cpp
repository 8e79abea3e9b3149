/*
 * Sets, animates and hands over the properties of scene nodes, creating tracks in the store only
 * when a value has to differ from the node's static one. The public functions look up the id, turn
 * the value into lanes, and ask whether the node already shows it with no track; that answer goes
 * to put_at_rest or animate as at_static. After a track is made or started its handle is recorded
 * on the node, so later lookups are direct. A new track marks the node dirty. Functions that take
 * an id ignore one that isn't in the scene, and the last two move a node from another rectangle or
 * another node.
 */
#include <algorithm>
#include <cmath>

#include "oskel-motion/scene.h"

namespace oskel {

namespace {

struct Shape {
  std::uint32_t lanes;
  std::uint8_t kind;
};

// Gives the lanes a property has while it has no track. Scale and presence rest at 1; offset,
// rotation, blur and mask at 0; the rest comes from the node. Lanes a property doesn't use are 0.
// An empty result means there is no static value to compare with or start from.
std::optional<std::array<float, 4>> static_of(const SceneNode& node, PropId prop) {
  switch (prop) {
    case prop::kOpacity:
      return std::array<float, 4>{node.opacity, 0, 0, 0};
    case prop::kFrame:
      return rect_to_edges(node.frame);
    case prop::kScale:
    case prop::kPresence:
      return std::array<float, 4>{1, 0, 0, 0};
    case prop::kRadius:
      return node.radius;
    case prop::kFill: {
      std::array<float, 4> lanes{};
      color_to_lanes(node.fill, lanes);
      return lanes;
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

// Compares as many lanes as the first argument has, which must be at most four. The test is exact,
// and a NaN lane makes it false.
bool equal_prefix(std::span<const float> a, const std::array<float, 4>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

// Puts a property at rest at `values` unless it already shows them.
void put_at_rest(MotionWorld& world, std::uint32_t index, PropId prop, std::uint8_t kind,
                 std::span<const float> values, bool at_static) {
  // The caller must work out at_static before this call, since making a track changes the answer.
  const NodeId id = world.scene.nodes[index].id;
  const auto slot = scene_live_slot(world, index, prop);
  // During an instant scene change, an active track that is already within 0.001 of the values in
  // every lane is left to finish. A lane at 10.0005 with a target of 10 is left alone; one at 10.2
  // is put at rest.
  if (world.scene.scene_instant && slot && motion_track_active(world.store, *slot)) {
    motion_track_assert_lanes(world.store, *slot, values.size());
    bool close = true;
    for (std::uint32_t j = 0; j < values.size(); ++j)
      close =
          close && std::fabs(motion_lane_sample(world.store, *slot, j).value - values[j]) <= 0.001f;
    if (close) return;
  }
  // No track exists and the static value already matches, so making one would change nothing on
  // screen.
  if (at_static) return;
  const EnsuredTrack t = ensure_prop_track(world.store, id, prop, kind, values);
  scene_record_slot(world, index, prop, t.handle);
  if (t.created) world.scene.nodes[index].dirty = 1;
}

void animate(MotionWorld& world, std::uint32_t index, PropId prop, std::uint8_t kind,
             std::span<const float> target, const Transition& transition, bool at_static) {
  const NodeId id = world.scene.nodes[index].id;
  // Traced before the early return, so a request that needs no movement is still recorded.
  scene_trace(world, id, prop_change_bits(prop), transition);
  if (at_static) return;
  auto slot = scene_live_slot(world, index, prop);
  bool created = false;
  if (!slot) {
    // A first animation starts from the static value, cut to the target's lane count. A property
    // without one starts at the target itself and so has no distance to cover.
    const auto fixed = static_of(world.scene.nodes[index], prop);
    const std::span<const float> start =
        fixed ? std::span<const float>(fixed->data(), target.size()) : target;
    slot = motion_store_add_track(world.store, id, prop, kind, start);
    created = true;
  }
  // The lane count is checked before the start, because the property, the kind and the target come
  // from the caller separately.
  motion_track_assert_lanes(world.store, *slot, target.size());
  StartSpec spec;
  spec.transition = transition;
  motion_start_track(world.store, *slot, target, spec);
  scene_record_slot(world, index, prop, motion_track_handle(world.store, *slot));
  if (created) world.scene.nodes[index].dirty = 1;
}

}  // namespace

std::optional<std::array<float, 4>> scene_static_value(const MotionWorld& world,
                                                       std::uint32_t index, PropId prop) {
  return static_of(world.scene.nodes[index], prop);
}

// A slot marked present answers at once. The store is searched for a property without such a slot,
// or numbered 12 or above.
bool scene_has_track(const MotionWorld& world, std::uint32_t index, PropId prop) {
  if (prop < 12 && world.scene.nodes[index].slots[prop].present) return true;
  return motion_find_track(world.store, world.scene.nodes[index].id, prop).has_value();
}

// False as soon as a track exists, even if that track rests at these values, because the track and
// not the node then decides what is shown.
bool scene_static_equals(const MotionWorld& world, std::uint32_t index, PropId prop,
                         std::span<const float> values) {
  if (scene_has_track(world, index, prop)) return false;
  const auto fixed = static_of(world.scene.nodes[index], prop);
  return fixed && equal_prefix(values, *fixed);
}

bool scene_quad_is_static(const MotionWorld& world, std::uint32_t index,
                          const std::array<float, 4>& values) {
  return scene_static_equals(world, index, prop::kRadius, values);
}

// The comparison is exact, so a colour that comes back from the round trip slightly changed isn't
// static and gets a track.
bool scene_color_is_static(const MotionWorld& world, std::uint32_t index, PropId prop,
                           const Rgba& linear) {
  if (scene_has_track(world, index, prop)) return false;
  const auto fixed = static_of(world.scene.nodes[index], prop);
  if (!fixed) return false;
  // The static colour as a track would show it: through OKLab and back.
  const Rgba shown = lanes_to_color_linear(*fixed);
  for (std::size_t i = 0; i < 4; ++i)
    if (!(shown[i] == linear[i])) return false;
  return true;
}

bool scene_offset_is_static_zero(const MotionWorld& world, std::uint32_t index, float x, float y) {
  return !scene_has_track(world, index, prop::kOffset) && x == 0.0f && y == 0.0f;
}

// Gives the property a track at its static value without starting it. It does nothing if a track
// exists or the property has no static value.
void scene_ensure_scalar_track(MotionWorld& world, std::uint32_t index, PropId prop,
                               std::uint8_t kind) {
  if (scene_has_track(world, index, prop)) return;
  const auto fixed = static_of(world.scene.nodes[index], prop);
  if (!fixed) return;
  const EnsuredTrack t =
      ensure_scalar_track(world.store, world.scene.nodes[index].id, prop, kind, (*fixed)[0]);
  scene_record_slot(world, index, prop, t.handle);
}

void scene_ensure_offset_track(MotionWorld& world, std::uint32_t index) {
  if (scene_has_track(world, index, prop::kOffset)) return;
  const EnsuredTrack t = ensure_offset_track(world.store, world.scene.nodes[index].id, 0.0f, 0.0f);
  scene_record_slot(world, index, prop::kOffset, t.handle);
}

// Starts the curve on an existing track. With no track there is nothing to move from, so one is
// made at the target and the change shows at once; animate instead starts from the static value.
void scene_start_scalar_curve(MotionWorld& world, std::uint32_t index, PropId prop,
                              std::uint8_t kind, const Transition& transition, float target) {
  const NodeId id = world.scene.nodes[index].id;
  if (const auto slot = motion_find_track(world.store, id, prop)) {
    motion_track_assert_lanes(world.store, *slot, 1);
    StartSpec spec;
    spec.transition = transition;
    const float v[] = {target};
    motion_start_track(world.store, *slot, v, spec);
    scene_record_slot(world, index, prop, motion_track_handle(world.store, *slot));
    return;
  }
  const EnsuredTrack t = ensure_scalar_track(world.store, id, prop, kind, target);
  scene_record_slot(world, index, prop, t.handle);
  if (t.created) world.scene.nodes[index].dirty = 1;
}

// The value takes effect without a curve, and no trace entry is written on this path.
void scene_set_scalar_now(MotionWorld& world, NodeId id, PropId prop, std::uint8_t kind,
                          float value) {
  const auto index = scene_node_index(world, id);
  if (!index) return;
  const float v[] = {value};
  put_at_rest(world, *index, prop, kind, v, scene_static_equals(world, *index, prop, v));
}

void scene_set_offset_now(MotionWorld& world, NodeId id, float x, float y) {
  const auto index = scene_node_index(world, id);
  if (!index) return;
  const float v[] = {x, y};
  put_at_rest(world, *index, prop::kOffset, value_kind::kPosition, v,
              scene_offset_is_static_zero(world, *index, x, y));
}

// The frame is stored as a position and other rectangles as a shape. A property with no static
// value, such as travel, can't match, so it gets a track here even for a zero rectangle.
void scene_set_frame_target(MotionWorld& world, NodeId id, PropId prop, const Rect& rect) {
  const auto index = scene_node_index(world, id);
  if (!index) return;
  const Edges e = rect_to_edges(rect);
  put_at_rest(world, *index, prop,
              prop == prop::kFrame ? value_kind::kPosition : value_kind::kShape, e,
              scene_static_equals(world, *index, prop, e));
}

void scene_set_quad_now(MotionWorld& world, NodeId id, const std::array<float, 4>& values) {
  const auto index = scene_node_index(world, id);
  if (!index) return;
  put_at_rest(world, *index, prop::kRadius, value_kind::kShape, values,
              scene_quad_is_static(world, *index, values));
}

void scene_set_color_now(MotionWorld& world, NodeId id, PropId prop, const Rgba& linear) {
  const auto index = scene_node_index(world, id);
  if (!index) return;
  // The lanes hold the converted colour for the track, while the static check takes the linear
  // colour, since it compares after converting back.
  float lanes[4];
  color_to_lanes_linear(linear, lanes);
  put_at_rest(world, *index, prop, value_kind::kColor, lanes,
              scene_color_is_static(world, *index, prop, linear));
}

void scene_animate_scalar_with(MotionWorld& world, NodeId id, PropId prop, float value,
                               const Transition& transition, std::uint8_t kind) {
  const auto index = scene_node_index(world, id);
  if (!index) return;
  const float v[] = {value};
  // Worked out before the track is made below: once a track exists, scene_static_equals is false.
  const bool at_static = scene_static_equals(world, *index, prop, v);
  if (!at_static && !scene_has_track(world, *index, prop)) {
    // The first move starts from what the node shows while still.
    scene_ensure_scalar_track(world, *index, prop, kind);
    // The track was made here, so animate will find it and not count it as new. The node has to be
    // marked dirty at this point instead.
    if (scene_has_track(world, *index, prop)) world.scene.nodes[*index].dirty = 1;
  }
  animate(world, *index, prop, kind, v, transition, at_static);
}

void scene_animate_scalar(MotionWorld& world, NodeId id, PropId prop, float value, float duration,
                          float bounce, std::uint8_t kind) {
  scene_animate_scalar_with(world, id, prop, value, presence_transition(duration, bounce), kind);
}

void scene_animate_offset(MotionWorld& world, NodeId id, const Transition& transition, float x,
                          float y) {
  // Offsets move only by springs: any other curve puts the offset there at
  // once, so that a timed change never trails behind its layout.
  if (transition.kind != TransitionKind::spring) {
    scene_set_offset_now(world, id, x, y);
    return;
  }
  const auto index = scene_node_index(world, id);
  if (!index) return;
  // A spring of exactly (1e-6 s, 0) is instant.
  const Transition t = presence_transition(transition.p0, transition.p1);
  // A target of zero with no track needs no movement, and just the trace is written. With a track,
  // zero is a real target: an offset of 12 springs back to 0.
  if (!scene_offset_is_static_zero(world, *index, x, y)) {
    // The first move starts from no offset.
    scene_ensure_offset_track(world, *index);
    // scene_has_track can answer from the node's slot alone, so the store itself is asked, and a
    // track at zero is made if it has none.
    const auto found = motion_find_track(world.store, id, prop::kOffset);
    const std::uint32_t track =
        found ? *found : ensure_offset_track(world.store, id, 0.0f, 0.0f).handle.slot;
    motion_track_assert_lanes(world.store, track, 2);
    StartSpec spec;
    spec.transition = t;
    const float target[] = {x, y};
    motion_start_track(world.store, track, target, spec);
    scene_record_slot(world, *index, prop::kOffset, motion_track_handle(world.store, track));
  }
  scene_trace(world, id, 1, t);
}

// Moves presence towards the value if a presence track exists. Without one the value is taken at
// once, as scene_start_scalar_curve does for other properties.
void scene_start_presence(MotionWorld& world, std::uint32_t index, const Transition& transition,
                          float value) {
  scene_start_scalar_curve(world, index, prop::kPresence, value_kind::kPresence, transition, value);
}

// A rectangle moves as four edges, each a lane of its own. If nothing has animated it yet, the
// frame starts from the node's static edges.
void scene_animate_rect(MotionWorld& world, NodeId id, PropId prop, const Rect& rect,
                        float duration, float bounce) {
  const auto index = scene_node_index(world, id);
  if (!index) return;
  const Edges e = rect_to_edges(rect);
  animate(world, *index, prop, prop == prop::kFrame ? value_kind::kPosition : value_kind::kShape, e,
          presence_transition(duration, bounce), scene_static_equals(world, *index, prop, e));
}

void scene_animate_quad(MotionWorld& world, NodeId id, const std::array<float, 4>& values,
                        float duration, float bounce) {
  const auto index = scene_node_index(world, id);
  if (!index) return;
  animate(world, *index, prop::kRadius, value_kind::kShape, values,
          presence_transition(duration, bounce), scene_quad_is_static(world, *index, values));
}

void scene_animate_color(MotionWorld& world, NodeId id, PropId prop, const Rgba& linear,
                         float duration, float bounce) {
  const auto index = scene_node_index(world, id);
  if (!index) return;
  float lanes[4];
  color_to_lanes_linear(linear, lanes);
  animate(world, *index, prop, value_kind::kColor, lanes, presence_transition(duration, bounce),
          scene_color_is_static(world, *index, prop, linear));
}

// Makes a node travel from a given rectangle, starting with zero velocity. Under reduced motion it
// returns before touching anything, so the node keeps its phase and frame.
void scene_travel_from_rect(MotionWorld& world, NodeId id, const Rect& from,
                            const FrameTransition& transition) {
  if (world.scene.reduced_motion) return;
  const auto index = scene_node_index(world, id);
  if (!index) return;
  const EnsuredTrack t =
      ensure_scalar_track(world.store, id, prop::kPresence, value_kind::kPresence, 1.0f);
  scene_record_slot(world, *index, prop::kPresence, t.handle);
  SceneNode& node = world.scene.nodes[*index];
  // Shown with a plain look, the node carries no entrance effect while it travels, even if it was
  // entering before.
  node.phase = kShown;
  node.look_a = PresenceLook{};
  scene_start_travel(world, *index, rect_to_edges(from), Edges{}, transition);
  scene_trace(world, id, 1, transition.horizontal.transition);
}

// Lets the destination take over from the source: it starts with the source's current edges,
// radius and fill and moves to its own. Both nodes must be in the scene, or nothing happens.
void scene_apply_props(MotionWorld& world, NodeId source, NodeId destination,
                       const FrameTransition& transition, float dx, float dy) {
  const auto si = scene_node_index(world, source);
  const auto di = scene_node_index(world, destination);
  if (!si || !di) return;
  auto presence_at = [&](float value) {
    const EnsuredTrack t = ensure_scalar_track(world.store, destination, prop::kPresence,
                                               value_kind::kPresence, value);
    scene_record_slot(world, *di, prop::kPresence, t.handle);
    return t.handle;
  };

  // Under reduced motion nothing travels. The source begins its exit and the destination enters
  // from presence 0 to 1 with its own duration and bounce, so both may be in the scene for a
  // while.
  if (world.scene.reduced_motion) {
    scene_begin_exit(world, source);
    const TrackHandle h = presence_at(0.0f);
    SceneNode& node = world.scene.nodes[*di];
    StartSpec spec;
    spec.transition = presence_transition(node.spec.enter_duration, node.spec.enter_bounce);
    const float one[] = {1.0f};
    motion_start_track(world.store, h.slot, one, spec);
    node.phase = kEntering;
    return;
  }

  // Everything needed from the source is read before the destination changes and before the source
  // is removed. Values come from tracks where they exist, so a source caught halfway hands over
  // what it shows now and not its target.
  const VisualEdges e = scene_node_travel_frame(world, *si);
  const SceneNode& from = world.scene.nodes[*si];
  std::array<float, 4> radius = from.radius;
  if (const auto lanes = scene_prop_lanes(world, *si, prop::kRadius))
    for (std::size_t j = 0; j < 4 && j < lanes->size(); ++j) radius[j] = (*lanes)[j];
  Rgba fill = from.fill;
  if (const auto lanes = scene_prop_lanes(world, *si, prop::kFill)) fill = lanes_to_color(*lanes);
  // A fill with an alpha of 1e-6 or less, or NaN, becomes all zeros, so that the colour channels
  // of an invisible fill don't tint the move.
  if (!(fill[3] > 1e-6f)) fill = {0, 0, 0, 0};

  presence_at(1.0f);
  SceneNode& node = world.scene.nodes[*di];
  node.phase = kShown;
  node.look_a = PresenceLook{};
  // The edges are shifted by dx and dy, but the velocities pass unchanged: a left edge at 100 with
  // a dx of 20 starts at 120, moving as fast as before.
  scene_start_travel(world, *di, Edges{e.left + dx, e.top + dy, e.right + dx, e.bottom + dy},
                     Edges{e.left_velocity, e.top_velocity, e.right_velocity, e.bottom_velocity},
                     transition);

  const SceneNode& dest = world.scene.nodes[*di];
  // Radius and fill are first set to the source's values and then started towards the
  // destination's own. Both use the horizontal part of the transition, so they keep time with that
  // axis.
  const EnsuredTrack r = ensure_radius_track(world.store, destination, radius);
  scene_record_slot(world, *di, prop::kRadius, r.handle);
  motion_start_track(world.store, r.handle.slot, dest.radius, transition.horizontal);
  const EnsuredTrack f = ensure_fill_track(world.store, destination, fill);
  scene_record_slot(world, *di, prop::kFill, f.handle);
  float fill_target[4];
  color_to_lanes(dest.fill, fill_target);
  motion_start_track(world.store, f.handle.slot, fill_target, transition.horizontal);
  world.scene.nodes[*di].dirty = 1;

  scene_trace(world, destination, 11, transition.horizontal.transition);
  // Comes last, since it frees the source and its tracks. Children still under the source are
  // removed with it, and the ids appear in the next report.
  scene_remove_subtree(world, *si);
}

}  // namespace oskel
