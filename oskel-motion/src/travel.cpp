/*
 * Moves scene nodes to new frames and works out where they appear while moving. A new frame is
 * either placed at once, animated on the node's rect track in its parent's coordinates, or reached
 * by a travel, which blends from captured scene edges to the destination by a progress per axis.
 * The reading functions climb the parents recursively to turn either form into scene edges with
 * velocities. A node's frame holds the place it is heading for, not the place it is seen at, so
 * the visible edges have to be read before the frame is overwritten.
 */
#include <algorithm>
#include <cmath>

#include "oskel-motion/props.h"
#include "oskel-motion/scene.h"
#include "oskel-motion/stop.h"

namespace oskel {

namespace {

// Lanes that a track doesn't have stay zero, so a one-lane presence track fills just the first
// entry. For a rect track the order is left, top, right, bottom.
struct LaneState {
  std::array<float, 4> value{};
  std::array<float, 4> velocity{};
};

// Current lanes and velocities of a live track, as the last step wrote them.
std::optional<LaneState> live_lanes(const MotionWorld& world, std::uint32_t index, PropId prop) {
  const auto slot = scene_live_slot(world, index, prop);
  if (!slot) return std::nullopt;
  const MotionStore& s = world.store;
  LaneState out;
  const std::uint32_t first = s.first_lane[*slot];
  for (std::uint32_t j = 0; j < std::min<std::uint32_t>(s.lane_count[*slot], 4); ++j) {
    out.value[j] = s.current[first + j];
    out.velocity[j] = s.velocity[first + j];
  }
  return out;
}

// How far a trailing child moves with its parent's width, and how fast.
std::array<float, 2> trailing_shift(const MotionWorld& world, std::uint32_t parent) {
  // The shift is the parent's visible width less the width it is heading for: a parent seen at 100
  // on its way to 140 gives -40, which shrinks to 0 as it arrives.
  const VisualEdges p = scene_node_travel_frame(world, parent);
  const float width = p.right - p.left;
  return {width - world.scene.nodes[parent].frame.width, p.right_velocity - p.left_velocity};
}

bool rect_track_active(const MotionWorld& world, std::uint32_t index) {
  const auto slot = scene_live_slot(world, index, prop::kFrame);
  return slot && motion_track_active(world.store, *slot);
}

// Ensures the node has a rect track and records its handle in the node, so that scene_live_slot
// can find it afterwards. Callers that go on to animate pass the starting place here and start the
// track separately.
void put_rect_at_rest(MotionWorld& world, std::uint32_t index, const Rect& rect) {
  const EnsuredTrack t =
      ensure_rect_track(world.store, world.scene.nodes[index].id, prop::kFrame, rect);
  scene_record_slot(world, index, prop::kFrame, t.handle);
  if (t.created) world.scene.nodes[index].dirty = 1;
}

std::uint32_t rect_slot(const MotionWorld& world, std::uint32_t index) {
  const auto slot = scene_live_slot(world, index, prop::kFrame);
  if (!slot) misuse_stop("the rect track of a scene node is missing after it was put in place");
  return *slot;
}

// Moves the trailing children by the change in their parent's target width, n. The move cancels
// the jump in trailing_shift: when a parent goes from 100 to 140, the shift drops to -40 while the
// child's own x gains 40, so the child stays where it is seen and then drifts along with the
// growing edge.
void shift_trailing_children(MotionWorld& world, std::uint32_t index, float n) {
  MotionStore& store = world.store;
  for (std::uint32_t c = world.scene.nodes[index].first_child; c != kNone;
       c = world.scene.nodes[c].next_sibling) {
    SceneNode& child = world.scene.nodes[c];
    if (!child.trailing) continue;
    child.frame.x += n;
    // The destination is a separate copy of the frame, so a travel under way has to be moved along
    // with it.
    if (child.travelling) child.travel.destination.x += n;
    if (const auto slot = scene_live_slot(world, c, prop::kFrame)) {
      const std::uint32_t first = store.first_lane[*slot];
      // Left and right edges only; the vertical lanes don't depend on the width. Current, target
      // and queued targets move by the same amount, so the distance left to run and the speed stay
      // as they were.
      for (const std::uint32_t lane : {first, first + 2}) {
        store.current[lane] += n;
        store.target[lane] += n;
        for (std::uint32_t q = store.queued_head[lane]; q != kNone; q = store.queued_pool[q].next)
          store.queued_pool[q].target += n;
      }
      store.pending_changed.push_back({*slot, store.tracks[*slot].generation});
    }
    child.dirty = 1;
  }
}

StartSpec instant_spec() {
  return StartSpec{};
}

// Field by field, a NaN equal to a NaN: a spec is always the same as itself,
// so every lane is started with some spec.
bool same_spec(const StartSpec& a, const StartSpec& b) {
  const auto same = [](float x, float y) { return x == y || (std::isnan(x) && std::isnan(y)); };
  return a.velocity_mode == b.velocity_mode && same(a.velocity, b.velocity) &&
         a.transition.kind == b.transition.kind && same(a.transition.p0, b.transition.p0) &&
         same(a.transition.p1, b.transition.p1) && a.transition.easing == b.transition.easing &&
         a.token == b.token && same(a.delay, b.delay) && a.retarget_mode == b.retarget_mode;
}

}  // namespace

// A delay or a token is enough to make an otherwise immediate spec count as not instant, so it
// goes through a normal start instead of the shortcut in scene_set_node_frame.
bool start_spec_is_instant(const StartSpec& s) {
  const Transition& t = s.transition;
  return s.velocity_rule() == VelocityMode::keep && t.kind == TransitionKind::instant &&
         t.p0 == 0.0f && t.p1 == 0.0f && s.token == 0 && s.delay == 0.0f &&
         s.retarget() == RetargetMode::by_transition;
}

FrameTransition frame_transition_instant() {
  return {instant_spec(), instant_spec(), {}, {}, false};
}

FrameTransition frame_transition_spring(float duration, float bounce, bool travel) {
  FrameTransition t;
  // Both axes get the same spring, so scene_start_travel can start its two lanes in a single call.
  t.horizontal.transition = presence_transition(duration, bounce);
  t.vertical.transition = t.horizontal.transition;
  t.travel = travel;
  return t;
}

// Sums the positions of the ancestors, leaving out the node's own. With live set, an ancestor
// whose rect track is running counts where it is now, otherwise where its frame says. An
// ancestor's travel, offset and presence are not included, so a travelling node doesn't follow
// them.
std::array<float, 2> scene_ancestors_offset(const MotionWorld& world, std::uint32_t index,
                                            bool live) {
  float x = 0, y = 0;
  for (std::uint32_t a = world.scene.nodes[index].parent; a != kNone;
       a = world.scene.nodes[a].parent) {
    const SceneNode& node = world.scene.nodes[a];
    const auto lanes = live ? live_lanes(world, a, prop::kFrame) : std::nullopt;
    x += lanes ? lanes->value[0] : node.frame.x;
    y += (lanes ? lanes->value[1] : node.frame.y) + node.child_shift;
  }
  return {x, y};
}

VisualEdges scene_travel_interpolate(const MotionWorld& world, std::uint32_t index,
                                     const TravelState& travel, float ancestors_x,
                                     float ancestors_y) {
  // Without a travel track the progress is 1 on both axes with no speed, which gives the
  // destination itself.
  float px = 1, py = 1, vx = 0, vy = 0;
  if (const auto lanes = live_lanes(world, index, prop::kTravel)) {
    px = lanes->value[0];
    py = lanes->value[1];
    vx = lanes->velocity[0];
    vy = lanes->velocity[1];
  }
  const Rect& d = travel.destination;
  const Rect& f = travel.from;
  // The starting rect is already in scene coordinates, while the destination is relative to the
  // parent, so just the destination gets the ancestors added.
  const float dl = d.x + ancestors_x, dt = d.y + ancestors_y;
  const float dr = dl + d.width, db = dt + d.height;
  const float fr = f.x + f.width, fb = f.y + f.height;
  VisualEdges e;
  // Each edge blends on its own, so the size changes along with the place. A left edge going from
  // 0 to 200 is at 50 when progress is 0.25, and a progress speed of 2 gives it a velocity of 400.
  // Progress isn't clamped, so a spring that overshoots carries the edge past its destination.
  e.left = f.x + (dl - f.x) * px;
  e.left_velocity = (dl - f.x) * vx;
  e.top = f.y + (dt - f.y) * py;
  e.top_velocity = (dt - f.y) * vy;
  e.right = fr + (dr - fr) * px;
  e.right_velocity = (dr - fr) * vx;
  e.bottom = fb + (db - fb) * py;
  e.bottom_velocity = (db - fb) * vy;
  return e;
}

// Gives the scene edges the node has without its own travel: its rect lanes, or its frame when no
// track is live, moved by the parent's visual origin and child shift. The climb through
// scene_node_visual_frame ends at a node without a parent, whose edges are returned as they are.
VisualEdges scene_trailing_frame(const MotionWorld& world, std::uint32_t index) {
  const SceneNode& node = world.scene.nodes[index];
  VisualEdges e;
  if (const auto lanes = live_lanes(world, index, prop::kFrame)) {
    e = {lanes->value[0], lanes->velocity[0], lanes->value[1], lanes->velocity[1],
         lanes->value[2], lanes->velocity[2], lanes->value[3], lanes->velocity[3]};
  } else {
    const Edges f = rect_to_edges(node.frame);
    e = {f[0], 0, f[1], 0, f[2], 0, f[3], 0};
  }
  if (node.parent == kNone) return e;
  const VisualOrigin o = scene_node_visual_frame(world, node.parent);
  const float shift = world.scene.nodes[node.parent].child_shift;
  e.left += o.x;
  e.right += o.x;
  e.left_velocity += o.x_velocity;
  e.right_velocity += o.x_velocity;
  e.top += o.y + shift;
  e.bottom += o.y + shift;
  e.top_velocity += o.y_velocity;
  e.bottom_velocity += o.y_velocity;
  if (node.trailing) {
    const auto shift = trailing_shift(world, node.parent);
    e.left += shift[0];
    e.right += shift[0];
    e.left_velocity += shift[1];
    e.right_velocity += shift[1];
  }
  return e;
}

VisualEdges scene_node_travel_frame(const MotionWorld& world, std::uint32_t index) {
  const SceneNode& node = world.scene.nodes[index];
  if (!node.travelling) return scene_trailing_frame(world, index);
  const auto offset = scene_ancestors_offset(world, index, true);
  return scene_travel_interpolate(world, index, node.travel, offset[0], offset[1]);
}

// Gives the origin that children are placed against: the travelling or trailing edges, then the
// offset track, then the presence look. Under reduced motion the look is left out, but the offset
// still counts.
VisualOrigin scene_node_visual_frame(const MotionWorld& world, std::uint32_t index) {
  const VisualEdges e = scene_node_travel_frame(world, index);
  VisualOrigin o{e.left, e.left_velocity, e.top, e.top_velocity};
  if (const auto offset = live_lanes(world, index, prop::kOffset)) {
    o.x += offset->value[0];
    o.y += offset->value[1];
    // The speed a travel handed over from here keeps, as the offset's own
    // reader gives it.
    if (const auto speed = offset_velocity(world.store, world.scene.nodes[index].id)) {
      o.x_velocity += (*speed)[0];
      o.y_velocity += (*speed)[1];
    }
  }
  if (world.scene.reduced_motion) return o;
  const SceneNode& node = world.scene.nodes[index];
  // A node without a presence track counts as fully present and still.
  float p = 1, v = 0;
  if (const auto presence = live_lanes(world, index, prop::kPresence)) {
    p = presence->value[0];
    v = presence->velocity[0];
  }
  const PresenceLook look = presence_blend(node.look_a, node.look_b, p);
  const PresenceLook& a = node.look_a;
  const PresenceLook& b = node.look_b;
  const float width = e.right - e.left, height = e.bottom - e.top;
  const float width_velocity = e.right_velocity - e.left_velocity;
  const float height_velocity = e.bottom_velocity - e.top_velocity;
  o.x += look.point_x + look.fraction_x * width;
  // The derivative of point + fraction * width, where point, fraction and width may all be
  // changing. With a fraction going from 0.5 to 0 at a presence speed of 2 and a steady width of
  // 100, the middle term is -0.5 * 2 * 100 = -100.
  o.x_velocity += (b.point_x - a.point_x) * v + (b.fraction_x - a.fraction_x) * v * width +
                  look.fraction_x * width_velocity;
  o.y += look.point_y + look.fraction_y * height;
  o.y_velocity += (b.point_y - a.point_y) * v + (b.fraction_y - a.fraction_y) * v * height +
                  look.fraction_y * height_velocity;
  return o;
}

void scene_set_trailing(MotionWorld& world, std::uint32_t index, bool trailing) {
  SceneNode& node = world.scene.nodes[index];
  const std::uint8_t value = trailing ? 1 : 0;
  if (node.trailing == value) return;
  node.trailing = value;
  node.dirty = 1;
}

void scene_set_child_shift(MotionWorld& world, std::uint32_t index, float shift) {
  MotionScene& scene = world.scene;
  const float change = shift - scene.nodes[index].child_shift;
  if (change == 0.0f) return;
  scene.nodes[index].child_shift = shift;
  scene.nodes[index].dirty = 1;
  // Each travel stores the ancestor offset taken at its start, so those below this node must be
  // corrected by the change: a shift going from 10 to 25 adds 15. A node meets an ancestor at most
  // once on the way up, hence the break.
  for (const std::uint32_t t : scene.travelling) {
    for (std::uint32_t a = scene.nodes[t].parent; a != kNone; a = scene.nodes[a].parent) {
      if (a != index) continue;
      scene.nodes[t].travel.ancestors_y += change;
      break;
    }
  }
}

// Drops the travel and its track but leaves the frame and the rect track alone, so callers put the
// rect in place afterwards. It can also be called for a node that isn't travelling.
void scene_stop_travel(MotionWorld& world, std::uint32_t index) {
  SceneNode& node = world.scene.nodes[index];
  node.travelling = 0;
  auto& list = world.scene.travelling;
  list.erase(std::remove(list.begin(), list.end(), index), list.end());
  if (const auto slot = motion_find_track(world.store, node.id, prop::kTravel)) {
    motion_unlink_track(world.store, node.id, *slot);
    motion_release_track(world.store, *slot);
  }
  node.slots[prop::kTravel] = PropSlot{};
}

// The node's frame must already hold the destination, while from and from_velocity describe the
// visible edges in scene coordinates. Progress runs from 0 to 1 on two lanes, horizontal first.
void scene_start_travel(MotionWorld& world, std::uint32_t index, const Edges& from,
                        const Edges& from_velocity, const FrameTransition& transition) {
  SceneNode& node = world.scene.nodes[index];
  const auto offset = scene_ancestors_offset(world, index, false);
  const float dl = node.frame.x + offset[0], dt = node.frame.y + offset[1];
  const float dr = dl + node.frame.width, db = dt + node.frame.height;
  // One progress speed has to serve both edges of an axis, so this takes the least-squares fit of
  // their two velocities. Edges that each have 100 to go and move at 50 give 10000 / 20000 = 0.5,
  // which turns back into 50 for both. When neither edge has any real distance to cover the result
  // is 0, which avoids dividing by almost nothing.
  auto progress_velocity = [](float d1, float v1, float d2, float v2) {
    const float norm = d1 * d1 + d2 * d2;
    return norm < 1e-6f ? 0.0f : (d1 * v1 + d2 * v2) / norm;
  };
  const float vx =
      progress_velocity(dl - from[0], from_velocity[0], dr - from[2], from_velocity[2]);
  const float vy =
      progress_velocity(dt - from[1], from_velocity[1], db - from[3], from_velocity[3]);

  node.travelling = 1;
  node.travel.from = {from[0], from[1], from[2] - from[0], from[3] - from[1]};
  node.travel.destination = node.frame;
  node.travel.ancestors_x = offset[0];
  node.travel.ancestors_y = offset[1];
  // A retarget can find the node already listed. A second entry would make scene_set_child_shift
  // add its change to this travel twice.
  if (std::find(world.scene.travelling.begin(), world.scene.travelling.end(), index) ==
      world.scene.travelling.end())
    world.scene.travelling.push_back(index);

  const float zero[] = {0.0f, 0.0f};
  const EnsuredTrack t =
      ensure_prop_track(world.store, node.id, prop::kTravel, value_kind::kScale, zero);
  scene_record_slot(world, index, prop::kTravel, t.handle);
  // Each lane follows its own axis' curve.
  const float toward[] = {1.0f, 1.0f};
  const float velocity[] = {vx, vy};
  if (same_spec(transition.horizontal, transition.vertical)) {
    motion_start_track(world.store, t.handle.slot, toward, transition.horizontal,
                       std::span<const float>(velocity), 0b11);
  } else {
    motion_start_track(world.store, t.handle.slot, toward, transition.horizontal,
                       std::span<const float>(velocity), 0b01);
    motion_start_track(world.store, t.handle.slot, toward, transition.vertical,
                       std::span<const float>(velocity), 0b10);
  }

  // A rect track left from before would otherwise keep an older place as the resting one. It now
  // holds the destination, which is also what scene_travel_of measures against.
  if (scene_live_slot(world, index, prop::kFrame)) put_rect_at_rest(world, index, node.frame);
  world.scene.nodes[index].dirty = 1;
}

void scene_end_travel(MotionWorld& world, NodeId id) {
  const auto index = scene_node_index(world, id);
  if (!index || !world.scene.nodes[*index].travelling) return;
  // Read before the travel is stopped; the rect is then placed exactly on it, whatever progress
  // had been reached.
  const Rect destination = world.scene.nodes[*index].travel.destination;
  scene_stop_travel(world, *index);
  put_rect_at_rest(world, *index, destination);
  world.scene.nodes[*index].dirty = 1;
}

// Expresses the travel as a plain displacement from the resting place, with its velocity. That
// works only while the size already matches, so a travel that is still resizing gives no value.
// The tolerance shrinks as the scale factor grows: at a scale of 2 it is 1/128.
std::optional<ExtraOffset> scene_travel_of(const MotionWorld& world, NodeId id) {
  const auto index = scene_node_index(world, id);
  if (!index || !world.scene.nodes[*index].travelling) return std::nullopt;
  const VisualEdges moving = scene_node_travel_frame(world, *index);
  const VisualEdges resting = scene_trailing_frame(world, *index);
  const float tolerance = 1.0f / (world.scene.scale_factor * 64.0f);
  if (std::fabs((moving.right - moving.left) - (resting.right - resting.left)) > tolerance ||
      std::fabs((moving.bottom - moving.top) - (resting.bottom - resting.top)) > tolerance)
    return std::nullopt;
  return ExtraOffset{moving.left - resting.left, moving.top - resting.top,
                     moving.left_velocity - resting.left_velocity,
                     moving.top_velocity - resting.top_velocity};
}

// Sends a node to a new frame. The order matters throughout: trailing children are shifted while
// the old width is still stored, and the visible place is captured before the frame is replaced.
// An unknown id is ignored.
void scene_set_node_frame(MotionWorld& world, NodeId id, const Rect& frame,
                          const FrameTransition& transition, const ExtraOffset& extra) {
  const auto found = scene_node_index(world, id);
  if (!found) return;
  const std::uint32_t index = *found;
  MotionScene& scene = world.scene;
  {
    const SceneNode& node = scene.nodes[index];
    if (node.frame == frame && !node.travelling && !scene_live_slot(world, index, prop::kFrame))
      return;
  }

  const float widened = frame.width - scene.nodes[index].frame.width;
  if (widened != 0.0f) shift_trailing_children(world, index, widened);

  const bool instant = start_spec_is_instant(transition.horizontal) &&
                       start_spec_is_instant(transition.vertical) && !transition.leading &&
                       !transition.travel;
  if (instant) {
    if (scene.scene_instant && !scene.nodes[index].travelling && rect_track_active(world, index)) {
      const auto lanes = live_lanes(world, index, prop::kFrame);
      const Edges want = rect_to_edges(frame);
      bool close = true;
      for (int j = 0; j < 4; ++j) close = close && std::fabs(lanes->value[j] - want[j]) <= 0.001f;
      if (close) return;
    }
    // Anything still moving is stopped and placed directly. A node at rest falls through instead,
    // and its instant spec is started on the rect track like any other.
    if (scene.nodes[index].travelling || rect_track_active(world, index)) {
      scene_stop_travel(world, index);
      scene.nodes[index].frame = frame;
      put_rect_at_rest(world, index, frame);
      scene.nodes[index].dirty = 1;
      return;
    }
  }
  // The node is already heading for this frame on its rect track or resting there, so a running
  // animation is left to finish undisturbed.
  if (!scene.nodes[index].travelling && scene.nodes[index].frame == frame) return;
  scene_trace(world, id, 3, transition.horizontal.transition);

  if (transition.travel && !scene.reduced_motion) {
    // Has to come before the frame changes: for a node without a rect track the frame is the only
    // record of the old place, and the travel would otherwise start at its own destination.
    const VisualEdges e = scene_node_travel_frame(world, index);
    const Edges from{e.left + extra.dx, e.top + extra.dy, e.right + extra.dx, e.bottom + extra.dy};
    const Edges from_velocity{e.left_velocity + extra.dvx, e.top_velocity + extra.dvy,
                              e.right_velocity + extra.dvx, e.bottom_velocity + extra.dvy};
    scene.nodes[index].frame = frame;
    scene_start_travel(world, index, from, from_velocity, transition);
    return;
  }

  // The new track starts from the old frame, so there is a distance to animate over.
  if (!scene_live_slot(world, index, prop::kFrame))
    put_rect_at_rest(world, index, scene.nodes[index].frame);
  if (scene.nodes[index].travelling) {
    // Hand the travel's motion over to the rect track without a jump.
    VisualEdges e = scene_node_travel_frame(world, index);
    const std::uint32_t parent = scene.nodes[index].parent;
    if (parent != kNone) {
      const VisualOrigin o = scene_node_visual_frame(world, parent);
      float sx = 0, svx = 0;
      if (scene.nodes[index].trailing) {
        const auto s = trailing_shift(world, parent);
        sx = s[0];
        svx = s[1];
      }
      // Undoes what scene_trailing_frame adds, because rect lanes are relative to the parent. With
      // the parent seen at x 100 and no trailing shift, a left edge at 130 becomes 30. The
      // parent's velocity comes off too, or the child would carry it twice.
      e.left -= o.x + sx;
      e.right -= o.x + sx;
      e.left_velocity -= o.x_velocity + svx;
      e.right_velocity -= o.x_velocity + svx;
      const float shift = scene.nodes[parent].child_shift;
      e.top -= o.y + shift;
      e.bottom -= o.y + shift;
      e.top_velocity -= o.y_velocity;
      e.bottom_velocity -= o.y_velocity;
    }
    scene_stop_travel(world, index);
    put_rect_at_rest(world, index, {e.left, e.top, e.right - e.left, e.bottom - e.top});
    StartSpec carry;
    carry.transition = transition_spring(0.5f, 0.0f);
    const Edges at{e.left, e.top, e.right, e.bottom};
    const float velocities[] = {e.left_velocity, e.top_velocity, e.right_velocity,
                                e.bottom_velocity};
    // The target is the place the lanes already hold, so this start serves to give them the
    // travel's velocity; the starts below then set the real target.
    motion_start_track(world.store, rect_slot(world, index), at, carry,
                       std::span<const float>(velocities));
  }

  scene.nodes[index].frame = frame;
  const std::uint32_t slot = rect_slot(world, index);
  const Edges target = rect_to_edges(frame);
  const float* lanes = &world.store.current[world.store.first_lane[slot]];
  StartSpec left = transition.horizontal, right = transition.horizontal;
  StartSpec top = transition.vertical, bottom = transition.vertical;
  if (transition.leading) {
    const StartSpec lead = *transition.leading;
    const StartSpec trail = transition.trailing.value_or(*transition.leading);
    // Compares the sums of opposite edges, which is twice the centre, so growth that leaves the
    // centre in place isn't taken for a move to the right. Going from 0..100 to 50..150 compares
    // 200 with 100: the right edge takes the leading spec and the left the trailing one. On a tie
    // the left edge leads.
    const bool to_right = target[0] + target[2] > lanes[0] + lanes[2];
    const bool downward = target[1] + target[3] > lanes[1] + lanes[3];
    right = to_right ? lead : trail;
    left = to_right ? trail : lead;
    bottom = downward ? lead : trail;
    top = downward ? trail : lead;
  }
  // One start per distinct spec, each over the edges that follow it.
  const StartSpec* specs[] = {&left, &top, &right, &bottom};
  std::uint32_t done = 0;
  // Bits follow the lane order left, top, right, bottom. With one spec per axis and no leading
  // edge, the first start has mask 0b0101 and the second 0b1010; with the same spec everywhere a
  // single start covers 0b1111. The done bits keep a lane from being started twice.
  for (std::uint32_t j = 0; j < 4; ++j) {
    if (done & (1u << j)) continue;
    std::uint32_t mask = 0;
    for (std::uint32_t k = j; k < 4; ++k)
      if (same_spec(*specs[j], *specs[k])) mask |= 1u << k;
    done |= mask;
    motion_start_track(world.store, slot, target, *specs[j], std::nullopt, mask);
  }
  scene.nodes[index].dirty = 1;
}

}  // namespace oskel
