/*
 * Turns the scalar values of a committed node into tracks in the motion store and reads them back
 * for painting. The sync functions skip a neutral value that has no track; otherwise they set the
 * value at once, animate towards it or leave a running track alone. The extra opacity outlives its
 * value: the commit that drops it sets `prop94_returning`, and release_group_rest_markers clears
 * mark and track after the settle event. The two node_ readers rely on the flags the sync
 * functions left, so they must run after them.
 */
#include "motion/scalar_props.h"

#include "oskel-runtime/live_state.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

namespace {

std::optional<uint32_t> track_of(const MotionWorld& world, NodeId node, PropId prop) {
  return motion_find_track(world.store, node, prop);
}

// These properties take the motion spring unless their element gives a
// transition of its own.
void set_scalar(MotionWorld& world, NodeId node, PropId prop, uint8_t kind, bool snap,
                const std::optional<Transition>& own, float target, float start,
                const SpringSpec& motion) {
  set_scalar_prop(world, node, prop, kind, snap, own, target, start, motion.duration,
                  motion.bounce);
}

// Compares the track's goal, not its current value, so a commit that repeats the target of a
// running spring need not start it again. Without a track the answer is false.
bool heading_to(const MotionWorld& world, NodeId node, PropId prop, float target) {
  const std::optional<float> goal = prop_target_scalar(world.store, node, prop);
  return goal && *goal == target;
}

void release(MotionWorld& world, NodeId node, uint32_t slot) {
  motion_unlink_track(world.store, node, slot);
  motion_release_track(world.store, slot);
}

const ElementExtras* extras_of(const RetainedNode& node) {
  return node.appearance.extras ? &*node.appearance.extras : nullptr;
}

std::optional<float> extra_opacity_of(const RetainedNode* node) {
  const ElementExtras* extras = node ? extras_of(*node) : nullptr;
  return extras ? extras->extra_opacity : std::nullopt;
}

// The extra opacity: a value moves the marker track there (from 1 when it
// has none); without one the track heads back to 1 and lets go there.
void sync_extra_opacity(MotionWorld& world, RetainedNode& node, const ScalarPropsInput& in) {
  const NodeId id = node.node_id;
  const bool snap = in.props_snap || in.opacity_change.kind == TransitionKind::instant;
  // Cleared on every pass and set again only at the end, so a node that has a value, or whose
  // track is released here, does not stay marked.
  node.prop94_returning = 0;
  if (const std::optional<float> value = extra_opacity_of(&node)) {
    set_scalar_prop(world, id, prop::kGroupRest, value_kind::kOpacity, snap, in.opacity_change,
                    *value, 1.0f, in.motion.duration, in.motion.bounce);
    return;
  }
  // Only this step makes the track: a node whose last commit had no value
  // and was not heading back has none. A record memo reuse carried over is
  // its own counterpart and has lost its byte: only the store knows.
  const RetainedNode* was = in.counterpart;
  if (was && was != &node && !was->prop94_returning && !extra_opacity_of(was)) return;
  const std::optional<uint32_t> slot = track_of(world, id, prop::kGroupRest);
  if (!slot) return;
  if (snap || prop_current_scalar(world.store, id, prop::kGroupRest) == 1.0f) {
    release(world, id, *slot);
    return;
  }
  // A second commit without a value finds the spring already on its way to 1 and leaves it
  // running, but still renews the mark cleared above.
  if (!heading_to(world, id, prop::kGroupRest, 1.0f))
    scene_animate_scalar_with(world, id, prop::kGroupRest, 1.0f, in.opacity_change,
                              value_kind::kOpacity);
  node.prop94_returning = 1;
}

void sync_element_scale(MotionWorld& world, RetainedNode& node, const ScalarPropsInput& in) {
  const float value = node.appearance.element_scale;
  // The track only comes from here, so a node that was neutral has none.
  const bool may_track =
      !in.counterpart || in.counterpart == &node || in.counterpart->prop89_active;
  // A neutral value stays active while a track exists. Going from 1.2 back to 1, the counterpart's
  // flag allows the look-up, the track is found, and the spring gets 1 as its new target; testing
  // the value alone would make the painted scale jump to 1.
  const bool active =
      value != 1.0f || (may_track && track_of(world, node.node_id, prop::kElementScale));
  node.prop89_active = active ? 1 : 0;
  if (!active) return;
  const ElementExtras* extras = extras_of(node);
  set_scalar(world, node.node_id, prop::kElementScale, value_kind::kScale, in.props_snap,
             extras ? extras->scale_transition : std::nullopt, value, 1.0f, in.motion);
}

// The scene node's slot cache answers for its own properties without a look-up.
bool slot_present(const MotionWorld& world, uint32_t scene_index, PropId prop) {
  return scene_index < world.scene.nodes.size() &&
         world.scene.nodes[scene_index].slots[prop].present != 0;
}

}  // namespace

void sync_early_scalars(MotionWorld& world, RetainedNode& node, const ScalarPropsInput& in) {
  sync_extra_opacity(world, node, in);
  sync_element_scale(world, node, in);
  const float turn = node.appearance.rotation;
  // A turn of 0 must still pass when a slot exists, or a node turned by an earlier commit would
  // keep its old angle.
  if (turn != 0.0f || slot_present(world, in.scene_index, prop::kRotation)) {
    const ElementExtras* extras = extras_of(node);
    set_scalar(world, node.node_id, prop::kRotation, value_kind::kAngle, in.props_snap,
               extras ? extras->rotation_transition : std::nullopt, turn, 0.0f, in.motion);
  }
}

void sync_blur(MotionWorld& world, const RetainedNode& node, const ScalarPropsInput& in) {
  // A blur bound to a live value is the value's, not the commit's.
  if (has_live_binding(node, LiveKind::blur)) return;
  const NodeId id = node.node_id;
  const float blur = node.appearance.blur;
  if (blur == 0.0f && !slot_present(world, in.scene_index, prop::kBlur)) return;
  if (in.late_snap || !in.had_scene) {
    scene_set_scalar_now(world, id, prop::kBlur, value_kind::kBlur, blur);
    return;
  }
  // Tested only after the snap branch: an instant commit must end a running spring even when it
  // already heads for this blur.
  if (heading_to(world, id, prop::kBlur, blur)) return;
  const ElementExtras* extras = extras_of(node);
  const Transition spring = extras && extras->blur_transition
                                ? *extras->blur_transition
                                : presence_transition(in.motion.duration, in.motion.bounce);
  scene_animate_scalar_with(world, id, prop::kBlur, blur, spring, value_kind::kBlur);
}

void sync_override_amount(MotionWorld& world, const RetainedNode& node, bool late_snap,
                          bool had_scene, const SpringSpec& motion) {
  const ElementExtras* extras = extras_of(node);
  if (!extras || !extras->icon) return;
  const NodeId id = node.node_id;
  const float amount = extras->icon_turn;
  const bool tracked = track_of(world, id, prop::kIconTurn).has_value();
  if (amount == 0.0f && !tracked) return;
  // Gives the animation below a start. For a known node without a track and an amount of 0.5, the
  // track is set to 0 and then animated to 0.5; a node new to the scene skips this and is set to
  // 0.5 directly.
  if (had_scene && !tracked)
    scene_set_scalar_now(world, id, prop::kIconTurn, value_kind::kAngle, 0);
  if (late_snap || !had_scene) {
    scene_set_scalar_now(world, id, prop::kIconTurn, value_kind::kAngle, amount);
  } else if (!heading_to(world, id, prop::kIconTurn, amount)) {
    scene_animate_scalar(world, id, prop::kIconTurn, amount, motion.duration, motion.bounce,
                         value_kind::kAngle);
  }
}

float node_extra_opacity(const MotionWorld& world, const RetainedNode& node) {
  const std::optional<float> own = extra_opacity_of(&node);
  // No value and no mark means full opacity without a look-up. While the track heads back, the
  // mark sends the reader to the store, so the fade to 1 shows.
  if (!own && !node.prop94_returning) return 1.0f;
  return prop_current_scalar(world.store, node.node_id, prop::kGroupRest)
      .value_or(own.value_or(1.0f));
}

float node_element_scale(const MotionWorld& world, const RetainedNode& node) {
  if (!node.prop89_active) return node.appearance.element_scale;
  return prop_current_scalar(world.store, node.node_id, prop::kElementScale)
      .value_or(node.appearance.element_scale);
}

std::optional<uint32_t> next_marked_prop_entry(MarkedPropEntries& entries, const NodeList& nodes,
                                               const NodeIdMap& ids, const MotionStore& store) {
  while (entries.at < entries.events.size()) {
    // The position moves on before the filters, so each event is looked at once and the next call
    // resumes behind the one that was returned.
    const StoreEvent& event = entries.events[entries.at++];
    if (event.kind != StoreEventKind::settled || event.prop != prop::kGroupRest) continue;
    const std::optional<uint32_t> index = ids.find(event.node);
    if (!index || *index >= nodes.size() || !nodes[*index].prop94_returning) continue;
    const auto slot = motion_find_track(store, event.node, prop::kGroupRest);
    if (slot && motion_track_active(store, *slot)) continue;
    return index;
  }
  return std::nullopt;
}

void release_group_rest_markers(WindowRuntimeCore& runtime, std::span<const StoreEvent> events) {
  MotionWorld& world = runtime.motion;
  MarkedPropEntries entries{events};
  while (const auto index = next_marked_prop_entry(entries, runtime.tree.nodes,
                                                   runtime.tree.id_to_index, world.store)) {
    RetainedNode& node = runtime.tree.nodes[*index];
    // Clearing the mark makes a second settle event for the same node fall through the filter. It
    // happens even when the track is already gone.
    node.prop94_returning = 0;
    if (const auto slot = track_of(world, node.node_id, prop::kGroupRest))
      release(world, node.node_id, *slot);
  }
}

}  // namespace oskel
