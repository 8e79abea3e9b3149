/*
 * Holds a tree of nodes beside a store of animated tracks and turns what the store reports into
 * frames. Nodes sit in one vector and refer to each other by index, with kNone ending a list,
 * while a hash index leads from ids to positions. A node caches a track handle for each of its
 * first 12 properties, and scene_live_slot checks it against the store before trusting it.
 * scene_step takes the store's events and changes, moves nodes on from entering or exiting,
 * composes, and then removes those whose exit is over. Inserting and removing set order_dirty,
 * which must be followed by scene_rebuild_order before the order is walked.
 */
#include "oskel-motion/scene.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "oskel-motion/stop.h"

namespace oskel {

namespace {

std::uint64_t id_hash(NodeId id) {
  return id * detail::kHashMultiplier;
}

// Appends the node as the last child of the parent, or as the last root when the parent is kNone.
// The references first and last pick the list's ends, so one path serves both cases. In an empty
// list last is kNone, and the node becomes both ends.
void link_child(MotionScene& scene, std::uint32_t index, std::uint32_t parent) {
  SceneNode& node = scene.nodes[index];
  node.parent = parent;
  node.next_sibling = kNone;
  std::uint32_t& first = parent == kNone ? scene.first_root : scene.nodes[parent].first_child;
  std::uint32_t& last = parent == kNone ? scene.last_root : scene.nodes[parent].last_child;
  node.previous_sibling = last;
  if (last != kNone)
    scene.nodes[last].next_sibling = index;
  else
    first = index;
  last = index;
}

// Closes the gap between the node's neighbours but leaves the node's own links as they were, so
// the caller must reset them. For an only child both neighbours are kNone, which sets the list's
// first and last to kNone too.
void unlink(MotionScene& scene, std::uint32_t index) {
  SceneNode& node = scene.nodes[index];
  std::uint32_t& first =
      node.parent == kNone ? scene.first_root : scene.nodes[node.parent].first_child;
  std::uint32_t& last =
      node.parent == kNone ? scene.last_root : scene.nodes[node.parent].last_child;
  if (node.previous_sibling != kNone)
    scene.nodes[node.previous_sibling].next_sibling = node.next_sibling;
  else
    first = node.next_sibling;
  if (node.next_sibling != kNone)
    scene.nodes[node.next_sibling].previous_sibling = node.previous_sibling;
  else
    last = node.previous_sibling;
}

bool on_list(const std::vector<std::uint32_t>& list, std::uint32_t index) {
  return std::find(list.begin(), list.end(), index) != list.end();
}

}  // namespace

std::uint32_t prop_change_bits(PropId prop) {
  // The values are bit sets: property 3 gives 18, which is 16 and 2 together. A property of 12 or
  // above gets 64.
  static constexpr std::uint32_t kBits[12] = {4, 3, 1, 18, 1, 16, 8, 64, 32, 1, 20, 3};
  return prop < 12 ? kBits[prop] : 64;
}

std::optional<std::uint32_t> scene_node_index(const MotionWorld& world, NodeId id) {
  return world.scene.index.find(id, id_hash(id));
}

void scene_node_prefetch(const MotionWorld& world, NodeId id) {
  world.scene.index.prefetch(id_hash(id));
}

// Tries the cached handle first and searches the store by id and property if the handle is missing
// or stale. The world is const here, so a slot found by searching isn't cached; scene_record_slot
// does that.
std::optional<std::uint32_t> scene_live_slot(const MotionWorld& world, std::uint32_t index,
                                             PropId prop) {
  const SceneNode& node = world.scene.nodes[index];
  if (prop < 12) {
    const PropSlot& slot = node.slots[prop];
    if (slot.present && motion_handle_live(world.store, {slot.track, slot.generation}))
      return slot.track;
  }
  return motion_find_track(world.store, node.id, prop);
}

std::optional<float> prop_current_scalar(const MotionWorld& world, std::uint32_t index,
                                         PropId prop) {
  const auto slot = scene_live_slot(world, index, prop);
  if (!slot) return std::nullopt;
  return world.store.current[world.store.first_lane[*slot]];
}

void scene_record_slot(MotionWorld& world, std::uint32_t index, PropId prop, TrackHandle handle) {
  if (prop >= 12) return;
  world.scene.nodes[index].slots[prop] = {1, handle.slot, handle.generation};
}

// The span points into store.current and isn't a copy, so later writes to those lanes show through
// it. An empty result means the property has no track, and the caller has to fall back to the
// node's static value.
std::optional<std::span<const float>> scene_prop_lanes(const MotionWorld& world,
                                                       std::uint32_t index, PropId prop) {
  if (prop >= 12) misuse_stop("index out of range: scene property " + std::to_string(prop));
  if (index >= world.scene.nodes.size()) misuse_stop("index out of range: scene node");
  const auto slot = scene_live_slot(world, index, prop);
  if (!slot) return std::nullopt;
  const MotionStore& s = world.store;
  return std::span<const float>(&s.current[s.first_lane[*slot]], s.lane_count[*slot]);
}

void scene_trace(MotionWorld& world, NodeId node, std::uint32_t bits, const Transition& t) {
  if (!world.scene.recording) return;
  float value = 0.0f;
  // A decay is traced as a rate: p0 of 0.5 gives 2, and the floor of 0.001 caps the result at 1000
  // and avoids dividing by zero. An instant change is traced as 0.
  if (t.kind == TransitionKind::decay)
    value = 1.0f / std::max(t.p0, 0.001f);
  else if (t.kind != TransitionKind::instant)
    value = t.p0;
  world.scene.trace.push_back({node, bits, value});
}

void motion_install_recorder(MotionWorld& world, MotionRecorder recorder) {
  world.recorder = std::move(recorder);
  world.scene.recording = true;
}

void scene_set_trace_label(MotionWorld& world, NodeId id, std::string_view label) {
  if (!world.recorder) return;
  const bool changed = recorder_set_label(*world.recorder, id, label);
  if (!changed) return;
  // A repeated label returns before this point, so setting the same one each frame doesn't dirty
  // the node.
  if (const auto index = scene_node_index(world, id)) world.scene.nodes[*index].dirty = 1;
}

void scene_set_trace_names(MotionWorld& world, NodeId id, std::optional<RecorderNames> names) {
  if (!world.recorder) return;
  if (!recorder_set_names(*world.recorder, id, std::move(names))) return;
  if (const auto index = scene_node_index(world, id)) world.scene.nodes[*index].dirty = 1;
}

bool motion_world_set_scale(MotionWorld& world, float scale_factor) {
  // Factors of 1 or less, and NaN, become 1, since the comparison is false for them. Going from 1
  // to 0.5 is therefore no change: the function returns false and dirties nothing.
  const float scale = scale_factor > 1.0f ? scale_factor : 1.0f;
  if (world.store.scale == scale) return false;
  world.store.scale = scale;
  for (SceneNode& node : world.scene.nodes)
    if (node.alive) node.dirty = 1;
  return true;
}

// Adds a node, or updates the one that already has this id. An existing node keeps its parent,
// place among siblings, radius, fill and opacity; just the spec and frame are taken from the
// input.
void scene_insert(MotionWorld& world, NodeId id, const SceneNodeInput& input, bool animate,
                  float delay) {
  MotionScene& scene = world.scene;
  if (const auto existing = scene_node_index(world, id)) {
    const std::uint32_t index = *existing;
    scene.nodes[index].spec = input.spec;
    // Inserting a node that is on its way out brings it back. Without animation it is entered and
    // placed at once; otherwise it re-enters and goes on to the frame check below.
    if (scene.nodes[index].phase == kExiting) {
      if (!animate) {
        scene_enter_now(world, index);
        scene_set_node_frame(world, id, input.frame, frame_transition_instant());
        return;
      }
      scene_reenter(world, index);
    }
    const SceneNode& node = scene.nodes[index];
    // A node in travel returns here even if the input frame differs, so its path isn't disturbed.
    if (node.frame == input.frame || node.travelling) return;
    FrameTransition t = frame_transition_spring(0.4f, 0.0f);
    t.horizontal.set_velocity_rule(VelocityMode::zero);
    t.vertical.set_velocity_rule(VelocityMode::zero);
    scene_set_node_frame(world, id, input.frame, t);
    return;
  }

  std::uint32_t parent = kNone;
  bool may_animate = true;
  if (input.has_parent) {
    const auto p = scene_node_index(world, input.parent);
    if (!p)
      misuse_stop("insert " + std::to_string(id) + ": parent " + std::to_string(input.parent) +
                  " isn't in the scene");
    parent = *p;
    const SceneNode& pn = scene.nodes[parent];
    // A child doesn't get its own entrance while its parent leaves. Under an entering parent it
    // gets one if the parent's presence isn't live, is NaN or has reached 0.5: at 0.3 the child is
    // shown at once, at 0.7 it animates.
    if (pn.phase == kExiting) {
      may_animate = false;
    } else if (pn.phase == kEntering) {
      bool live = false;
      const float presence = scene_presence_value(world, parent, &live);
      may_animate = !live || std::isnan(presence) || presence >= 0.5f;
    }
  }
  const bool entering = may_animate && animate;

  std::uint32_t index = 0;
  // Freed positions are reused before the vectors grow. Nodes and visuals grow together, because
  // one index serves both.
  if (!scene.free_nodes.empty()) {
    index = scene.free_nodes.back();
    scene.free_nodes.pop_back();
  } else {
    index = static_cast<std::uint32_t>(scene.nodes.size());
    scene.nodes.emplace_back();
    scene.visuals.emplace_back();
  }
  SceneNode node;
  node.id = id;
  node.phase = entering ? kEntering : kShown;
  node.frame = input.frame;
  node.radius = input.radius;
  node.fill = input.fill;
  node.spec = input.spec;
  node.opacity = input.opacity;
  node.look_a = presence_make_look(input.spec.enter, false);
  node.pivot = input.spec.enter.pivot;
  node.reveal_extent = input.spec.enter.reveal_extent;
  node.reveal_edge = input.spec.enter.reveal_edge;
  node.look_b = PresenceLook{};
  node.alive = 1;
  node.dirty = 1;
  // Overwriting the whole record drops the handles and composed state of the node that held this
  // position before. It must come before link_child, which writes the links into the record.
  scene.nodes[index] = node;
  scene.visuals[index] = VisualRecord{};
  link_child(scene, index, parent);
  scene.index.insert_or_assign(id, id_hash(id), index);
  scene.order_dirty = true;

  // The presence track is made with 0 and then started towards 1, so the entrance has a start to
  // move from. A delay that is negative, NaN or infinite counts as 0.
  if (entering) {
    const EnsuredTrack rest =
        ensure_scalar_track(world.store, id, prop::kPresence, value_kind::kPresence, 0.0f);
    scene_record_slot(world, index, prop::kPresence, rest.handle);
    StartSpec spec;
    spec.transition = presence_transition(input.spec.enter_duration, input.spec.enter_bounce);
    spec.delay = std::isfinite(delay) && delay > 0.0f ? delay : 0.0f;
    const float one[] = {1.0f};
    motion_start_track(world.store, rest.handle.slot, one, spec);
    scene_trace(world, id, 20, spec.transition);
    return;
  }
  // With no entrance, a presence track is touched only if the store already has one for this id.
  // Without one the static presence of 1 holds.
  if (motion_find_track(world.store, id, prop::kPresence)) {
    const EnsuredTrack rest =
        ensure_scalar_track(world.store, id, prop::kPresence, value_kind::kPresence, 1.0f);
    scene_record_slot(world, index, prop::kPresence, rest.handle);
  }
}

// Removes children before their parent, so ids reach scene.removed with descendants first. A dead
// index is ignored, which makes a second removal harmless.
void scene_remove_subtree(MotionWorld& world, std::uint32_t index) {
  MotionScene& scene = world.scene;
  if (index >= scene.nodes.size()) misuse_stop("index out of range: scene node");
  if (!scene.nodes[index].alive) return;
  for (std::uint32_t child = scene.nodes[index].first_child; child != kNone;) {
    // Read before the recursive call, because removing the child resets its next_sibling to kNone
    // and the loop would end early.
    const std::uint32_t next = scene.nodes[child].next_sibling;
    scene_remove_subtree(world, child);
    child = next;
  }
  unlink(scene, index);
  const auto t = std::find(scene.travelling.begin(), scene.travelling.end(), index);
  if (t != scene.travelling.end()) scene.travelling.erase(t);
  SceneNode& node = scene.nodes[index];
  motion_remove_node(world.store, node.id);
  scene.index.erase(node.id, id_hash(node.id));
  node.alive = 0;
  node.dirty = 0;
  node.travelling = 0;
  node.first_child = node.last_child = node.next_sibling = node.previous_sibling = kNone;
  node.composed.reset();
  scene.free_nodes.push_back(index);
  scene.removed.push_back(node.id);
  scene.order_dirty = true;
}

// Lists nodes breadth first, using the order vector as its own queue: the loop runs on over
// children it has just appended. Roots A and B, with C under A, give A, B, C, so a parent comes
// before its children.
void scene_rebuild_order(MotionScene& scene) {
  if (!scene.order_dirty) return;
  scene.order.clear();
  for (std::uint32_t i = scene.first_root; i != kNone; i = scene.nodes[i].next_sibling)
    scene.order.push_back(i);
  for (std::size_t k = 0; k < scene.order.size(); ++k)
    for (std::uint32_t c = scene.nodes[scene.order[k]].first_child; c != kNone;
         c = scene.nodes[c].next_sibling)
      scene.order.push_back(c);
  scene.order_dirty = false;
}

namespace {

// Looks at the node's ancestors up to the root and leaves out the node itself. One active track
// among the listed properties is enough.
bool ancestor_moving(const MotionWorld& world, std::uint32_t index) {
  static constexpr PropId kMoving[] = {prop::kFrame, prop::kTravel,  prop::kOffset, prop::kPresence,
                                       prop::kScale, prop::kOpacity, prop::kBlur};
  for (std::uint32_t a = world.scene.nodes[index].parent; a != kNone;
       a = world.scene.nodes[a].parent)
    for (const PropId p : kMoving) {
      const auto slot = scene_live_slot(world, a, p);
      if (slot && motion_track_active(world.store, *slot)) return true;
    }
  return false;
}

// An exit counts while exit_epoch still equals the node's epoch. If the two differ, scene_step
// doesn't finish the exit.
bool exit_current(const SceneNode& node) {
  return node.phase == kExiting && node.exit_epoch == node.epoch;
}

}  // namespace

// Produces one frame. The order matters: phases and dirty flags are settled before composing, and
// finished exits are removed after it, so scene_compose still finds those nodes in the tree.
SceneFrameReport scene_step(MotionWorld& world) {
  MotionScene& scene = world.scene;
  MotionStore& store = world.store;
  // Drops just the ids that the last step reported. If it reported two and a third was removed
  // since, the third stays for this report.
  scene.removed.erase(scene.removed.begin(),
                      scene.removed.begin() + static_cast<std::ptrdiff_t>(scene.removed_reported));
  scene.removed_reported = 0;
  scene.finished_exits.clear();

  for (const StoreEvent& e : store.events) {
    if (e.kind != StoreEventKind::settled || e.prop != prop::kPresence) continue;
    const auto index = scene_node_index(world, e.node);
    if (!index) continue;
    SceneNode& node = scene.nodes[*index];
    if (node.phase == kEntering)
      node.phase = kShown;
    else if (exit_current(node) && !on_list(scene.finished_exits, *index))
      scene.finished_exits.push_back(*index);
  }

  for (const TrackHandle& h : store.changed) {
    if (!motion_handle_live(store, h)) continue;
    const TrackRecord& rec = store.tracks[h.slot];
    const auto index = scene_node_index(world, rec.node);
    if (!index) continue;
    SceneNode& node = scene.nodes[*index];
    if (rec.prop == prop::kPresence && exit_current(node) &&
        !on_list(scene.finished_exits, *index)) {
      const float p = store.current[store.first_lane[h.slot]];
      // Ends an exit once its opacity falls below one step of 255, without waiting for the track
      // to settle. With look opacities 0 and 1, a presence of 0.003 is finished, while 0.005
      // isn't.
      if (node.look_a.opacity + (node.look_b.opacity - node.look_a.opacity) * p < 1.0f / 255.0f)
        scene.finished_exits.push_back(*index);
    }
    node.dirty = 1;
    if (rec.prop < 12) node.slots[rec.prop] = {1, h.slot, h.generation};
  }

  // Travel goes on while the node's own travel track or an ancestor still moves. The stopping path
  // doesn't advance k, because the list shrinks and the next entry moves into its place.
  for (std::size_t k = 0; k < scene.travelling.size();) {
    const std::uint32_t index = scene.travelling[k];
    const auto travel = scene_live_slot(world, index, prop::kTravel);
    const bool own = travel && motion_track_active(store, *travel);
    if (own || ancestor_moving(world, index)) {
      const auto offset = scene_ancestors_offset(world, index, true);
      scene.nodes[index].travel.ancestors_x = offset[0];
      scene.nodes[index].travel.ancestors_y = offset[1];
      ++k;
      continue;
    }
    // Copied before the travel is stopped, then used as the frame to rest at.
    const Rect destination = scene.nodes[index].travel.destination;
    scene_stop_travel(world, index);  // removes it from the list
    const EnsuredTrack rest =
        ensure_rect_track(store, scene.nodes[index].id, prop::kFrame, destination);
    scene_record_slot(world, index, prop::kFrame, rest.handle);
    scene.nodes[index].dirty = 1;
  }

  scene_rebuild_order(scene);
  scene.composed.clear();
  scene.composed.insert(scene.composed.end(), scene.kept.begin(), scene.kept.end());
  scene.kept.clear();
  scene_compose(world);

  // Removing a parent also removes its children, which may be on this list too, hence the alive
  // check.
  for (const std::uint32_t index : scene.finished_exits)
    if (scene.nodes[index].alive) scene_remove_subtree(world, index);
  scene.finished_exits.clear();
  scene_rebuild_order(scene);
  scene.removed_reported = scene.removed.size();

  bool busy = false;
  for (const std::uint32_t slot : store.active) {
    const std::uint32_t g = store.group[slot];
    // An active track in a group whose rate is 0 doesn't make the scene busy. Group 0 counts
    // without a look at its rate.
    if (g == 0 || store.groups[g].rate != 0.0f) {
      busy = true;
      break;
    }
  }
  if (world.recorder) {
    const std::span<const NodeId> removed(scene.removed);
    motion_frame_record(*world.recorder, scene.composed, removed, store.events, store.clock,
                        scene.trace);
    scene.trace.clear();
  }
  return {scene.composed, scene.removed, store.events, busy};
}

}  // namespace oskel
