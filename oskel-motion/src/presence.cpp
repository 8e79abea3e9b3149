/*
 * Makes nodes appear and disappear by animating one presence value p that blends two looks: look_a
 * counts fully at p = 0 and look_b at p = 1. Entering drives p to 1 and exiting drives it to 0.
 * When one interrupts the other, the look at the far end is recomputed so that the blend still
 * matches the screen. The functions that change a node's phase also raise its epoch, and calls by
 * id do nothing for a node that is not found.
 */
#include <algorithm>
#include <cmath>

#include "oskel-motion/scene.h"

namespace oskel {

namespace {

constexpr float kInvisible = 1.0f / 512.0f;

// Every blended value of a look except the level, as an array for rebasing.
using LookValues = std::array<float, 8>;

// The order must match with_values, which reads the same positions back.
LookValues values_of(const PresenceLook& l) {
  return {l.opacity, l.scale, l.point_x, l.point_y, l.fraction_x, l.fraction_y, l.blur, l.reveal};
}

PresenceLook with_values(PresenceLook look, const LookValues& v) {
  look.opacity = v[0];
  look.scale = v[1];
  look.point_x = v[2];
  look.point_y = v[3];
  look.fraction_x = v[4];
  look.fraction_y = v[5];
  look.blur = v[6];
  look.reveal = v[7];
  return look;
}

void put_presence_at_rest(MotionWorld& world, std::uint32_t index, float value) {
  SceneNode& node = world.scene.nodes[index];
  const EnsuredTrack t =
      ensure_scalar_track(world.store, node.id, prop::kPresence, value_kind::kPresence, value);
  scene_record_slot(world, index, prop::kPresence, t.handle);
  // The flag is also true when an existing track had to be snapped, so the node becomes dirty
  // whenever its presence was not already resting at this value.
  if (t.created) world.scene.nodes[index].dirty = 1;
}

void animate_presence(MotionWorld& world, std::uint32_t index, float value,
                      const Transition& transition) {
  scene_start_presence(world, index, transition, value);
}

// Takes the exit pivot only if the exit scales, and the reveal fields only if it has an edge, 255
// meaning none. Otherwise the node keeps the ones in use.
void take_exit_fields(SceneNode& node) {
  const LookDescription& e = node.spec.exit;
  if (e.scale != 1.0f) node.pivot = e.pivot;
  if (e.reveal_edge != 255) {
    node.reveal_extent = e.reveal_extent;
    node.reveal_edge = e.reveal_edge;
  }
}

void take_enter_fields(SceneNode& node) {
  node.pivot = node.spec.enter.pivot;
  node.reveal_extent = node.spec.enter.reveal_extent;
  node.reveal_edge = node.spec.enter.reveal_edge;
}

}  // namespace

Transition presence_transition(float duration, float bounce) {
  // This exact pair stands for no animation; another duration, however short, still gets a spring.
  if (duration == 1e-6f && bounce == 0.0f) return transition_instant();
  return transition_spring(duration, bounce);
}

PresenceLook presence_make_look(const LookDescription& d, bool exit) {
  PresenceLook look;
  // An exit ends fully transparent whatever opacity its description gives.
  look.opacity = exit ? 0.0f : std::clamp(d.opacity, 0.0f, 1.0f);
  // The low flag bit permits a deeper shrink: a scale of 0.3 becomes 0.5 with it and 0.9 without.
  const float floor = (d.flags & 1) ? 0.5f : 0.9f;
  look.scale = std::min(std::max(d.scale, floor), 1.1f);
  look.point_x = d.offset[0];
  look.point_y = d.offset[1];
  look.fraction_x = d.offset[2];
  look.fraction_y = d.offset[3];
  // Blur is kept only for a look that does not move; an offset in any of the four fields turns it
  // off.
  const bool still =
      d.offset[0] == 0.0f && d.offset[1] == 0.0f && d.offset[2] == 0.0f && d.offset[3] == 0.0f;
  look.blur = still ? std::clamp(d.blur, 0.0f, 4.0f) : 0.0f;
  look.reveal = d.reveal_edge != 255 ? 1.0f : 0.0f;
  look.level = std::clamp(d.level, 0.0f, 1.0f);
  return look;
}

// p is not clamped, so a value past 1 carries each field beyond b.
PresenceLook presence_blend(const PresenceLook& a, const PresenceLook& b, float p) {
  auto mix = [p](float x, float y) { return x * (1.0f - p) + y * p; };
  return {
      mix(a.opacity, b.opacity), mix(a.scale, b.scale),           mix(a.point_x, b.point_x),
      mix(a.point_y, b.point_y), mix(a.fraction_x, b.fraction_x), mix(a.fraction_y, b.fraction_y),
      mix(a.blur, b.blur),       mix(a.reveal, b.reveal),         mix(a.level, b.level)};
}

float scene_presence_value(const MotionWorld& world, std::uint32_t index, bool* live) {
  const auto slot = scene_live_slot(world, index, prop::kPresence);
  if (live) *live = slot.has_value();
  // A node without a live presence track counts as fully present, and live lets the caller tell
  // this from a track that reads 1.
  if (!slot) return 1.0f;
  return motion_lane_sample(world.store, *slot, 0).value;
}

void scene_set_presence_spec(MotionWorld& world, NodeId id, const PresenceSpec& spec) {
  const auto index = scene_node_index(world, id);
  // A node already leaving keeps the spec it left with. For others the spec is only stored, and
  // the current looks stay until the next enter or exit.
  if (!index || world.scene.nodes[*index].phase == kExiting) return;
  world.scene.nodes[*index].spec = spec;
}

// Shows the node without animation: presence rests at 1, where only the default look in look_b
// counts.
void scene_enter_now(MotionWorld& world, std::uint32_t index) {
  SceneNode& node = world.scene.nodes[index];
  node.epoch += 1;
  node.phase = kShown;
  node.look_a = presence_make_look(node.spec.enter, false);
  take_enter_fields(node);
  node.look_b = PresenceLook{};
  put_presence_at_rest(world, index, 1.0f);
  world.scene.nodes[index].dirty = 1;
}

void scene_begin_exit(MotionWorld& world, NodeId id) {
  const auto found = scene_node_index(world, id);
  if (!found) return;
  const std::uint32_t index = *found;
  if (world.scene.nodes[index].phase == kExiting) return;

  bool live = false;
  const float p = scene_presence_value(world, index, &live);
  bool from_current = false;
  if (live && p < 0.001f) {
    const SceneNode& node = world.scene.nodes[index];
    // Presence has barely started. If the blended opacity is also below the visible limit there is
    // nothing to fade out, so the subtree goes at once.
    if (node.look_a.opacity * (1.0f - p) + node.look_b.opacity * p < kInvisible) {
      scene_remove_subtree(world, index);
      return;
    }
    // The node can be seen although p is near 0, as when its enter look has opacity 0.5. The
    // rebase below divides by p and would be unreliable here, so the current look becomes look_b
    // and presence restarts from 1.
    from_current = true;
  }

  SceneNode& node = world.scene.nodes[index];
  node.epoch += 1;
  node.phase = kExiting;
  node.exit_epoch = node.epoch;
  const PresenceLook exit = presence_make_look(node.spec.exit, true);
  // Has to be taken before either look is overwritten.
  const PresenceLook current = presence_blend(node.look_a, node.look_b, p);
  if (from_current) {
    node.look_b = current;
    node.look_a = exit;
  } else if (p >= 0.999f) {
    node.look_a = exit;
    node.look_b = PresenceLook{};
  } else {
    // Rebase B so that the blend at p is what is on screen now.
    const LookValues c = values_of(current);
    const LookValues e = values_of(exit);
    LookValues b{};
    // Solves the blend for b. With p = 0.5, a current opacity of 0.6 and an exit opacity of 0, b
    // becomes 1.2, and half of that is 0.6 again.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = (c[i] - e[i]) / std::max(p, 0.001f) + e[i];
    node.look_b = with_values(node.look_b, b);
    node.look_a = exit;
  }
  take_exit_fields(node);
  node.dirty = 1;

  // The exit needs a track to run down from 1, which is missing for a node that never animated.
  if (from_current || !motion_find_track(world.store, id, prop::kPresence))
    put_presence_at_rest(world, index, 1.0f);
  const Transition t = presence_transition(world.scene.nodes[index].spec.exit_duration,
                                           world.scene.nodes[index].spec.exit_bounce);
  animate_presence(world, index, 0.0f, t);
  scene_trace(world, id, 20, t);
}

void scene_reenter(MotionWorld& world, std::uint32_t index) {
  SceneNode& node = world.scene.nodes[index];
  node.epoch += 1;
  node.phase = kEntering;
  const float l = scene_presence_value(world, index);
  // Nothing of the shown look is visible yet, so the enter look can be used unchanged.
  if (l <= 0.001f) {
    node.look_a = presence_make_look(node.spec.enter, false);
  } else {
    const LookValues c = values_of(presence_blend(node.look_a, node.look_b, l));
    const LookValues identity = values_of(PresenceLook{});
    LookValues a{};
    // Solves the blend for a, since look_b becomes the default look. A field now at 0.4 with a
    // default of 1 and l = 0.25 gives (0.4 - 0.25) / 0.75 = 0.2.
    for (std::size_t i = 0; i < a.size(); ++i)
      a[i] = (c[i] - identity[i] * l) / std::max(1.0f - l, 0.001f);
    node.look_a = with_values(node.look_a, a);
  }
  node.look_b = PresenceLook{};
  node.dirty = 1;
  const Transition t = presence_transition(node.spec.enter_duration, node.spec.enter_bounce);
  const NodeId id = node.id;
  animate_presence(world, index, 1.0f, t);
  scene_trace(world, id, 20, t);
}

void scene_enter_after_hold(MotionWorld& world, NodeId id) {
  const auto index = scene_node_index(world, id);
  if (!index || world.scene.nodes[*index].phase != kEntering) return;
  bool live = false;
  const float p = scene_presence_value(world, *index, &live);
  // Skips the animation only while presence is still held near 0; an enter that has moved further
  // is left to finish.
  if (live && !std::isnan(p) && p < 0.001f) scene_enter_now(world, *index);
}

void scene_enter_on_first_paint(MotionWorld& world, NodeId id) {
  const auto index = scene_node_index(world, id);
  if (index && world.scene.nodes[*index].phase == kEntering) scene_enter_now(world, *index);
}

void scene_replay_enter(MotionWorld& world, NodeId id) {
  const auto index = scene_node_index(world, id);
  if (!index || world.scene.nodes[*index].phase != kShown) return;
  // Dropping presence to 0 first makes scene_reenter start from the enter look and not from what
  // is on screen.
  put_presence_at_rest(world, *index, 0.0f);
  scene_reenter(world, *index);
}

PresenceState scene_presence_state(const MotionWorld& world, NodeId id) {
  const auto index = scene_node_index(world, id);
  if (!index) return {};
  return {world.scene.nodes[*index].phase, world.scene.nodes[*index].exit_epoch};
}

// Combines two specs with a on top. Opacity, scale and level multiply, offsets add, and pivot and
// reveal come from a where it uses them, else from b. Everything outside the two looks, such as
// durations, is taken from a.
PresenceSpec presence_spec_layer(const PresenceSpec& a, const PresenceSpec& b) {
  auto layer = [](const LookDescription& x, const LookDescription& y) {
    LookDescription out;
    const bool x_reveals = x.reveal_edge != 255;
    out.reveal_extent = x_reveals ? x.reveal_extent : y.reveal_extent;
    out.reveal_edge = x_reveals ? x.reveal_edge : y.reveal_edge;
    out.opacity = x.opacity * y.opacity;
    out.scale = x.scale * y.scale;
    out.pivot = x.scale != 1.0f ? x.pivot : y.pivot;
    for (std::size_t i = 0; i < 4; ++i) out.offset[i] = x.offset[i] + y.offset[i];
    out.blur = std::isnan(y.blur) ? x.blur : std::max(x.blur, y.blur);
    out.level = x.level * y.level;
    out.flags = (x.flags & 1) ? 1 : y.flags;
    return out;
  };
  PresenceSpec out = a;
  out.enter = layer(a.enter, b.enter);
  out.exit = layer(a.exit, b.exit);
  return out;
}

}  // namespace oskel
