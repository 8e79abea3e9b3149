/*
 * Walks the scene in its order and turns each dirty node into a ComposedNode with its snapped
 * rectangle, look, mask and change flags. Live tracks override the values stored on the node, and
 * the parent's position, shift and flags feed into its children, so parents have to come before
 * children in the order. Each composed node is stored on the scene node and appended to the
 * scene's list. Next to it a visual rectangle is kept, which the snapped-rectangle queries read
 * together with the layout one.
 */
#include <algorithm>
#include <cmath>

#include "oskel-motion/scene.h"

namespace oskel {

namespace {

// Lanes stay zero when the property has no live value, so additive properties can use v directly;
// the others check present and fall back to the node's own value.
struct Live {
  std::array<float, 4> v{};
  bool present = false;
};

Live live(const MotionWorld& world, std::uint32_t index, PropId prop) {
  Live out;
  if (const auto lanes = scene_prop_lanes(world, index, prop)) {
    out.present = true;
    for (std::size_t j = 0; j < std::min<std::size_t>(lanes->size(), 4); ++j)
      out.v[j] = (*lanes)[j];
  }
  return out;
}

bool active(const MotionWorld& world, std::uint32_t index, PropId prop) {
  const auto slot = scene_live_slot(world, index, prop);
  return slot && motion_track_active(world.store, *slot);
}

// Collects the change bits of the properties moving on this node. The result is cut to eight bits
// because it is packed into one byte of the flags.
std::uint32_t live_bits(const MotionWorld& world, std::uint32_t index) {
  std::uint32_t bits = 0;
  for (PropId p = 0; p < 12; ++p) {
    const PropSlot& slot = world.scene.nodes[index].slots[p];
    // The handle is tested before the track is asked about, so a slot whose handle is no longer
    // live adds no bits.
    if (slot.present && motion_handle_live(world.store, {slot.track, slot.generation}) &&
        motion_track_active(world.store, slot.track))
      bits |= prop_change_bits(p);
  }
  if (world.scene.nodes[index].travelling) bits |= 3;
  return bits & 0xFF;
}

void compose_node(MotionWorld& world, std::uint32_t index) {
  MotionScene& scene = world.scene;
  SceneNode& node = scene.nodes[index];
  const std::uint32_t parent = node.parent;
  const bool parent_dirty = parent != kNone && scene.nodes[parent].dirty;
  // Dirt spreads down the tree within a single pass. This works because the parent was visited
  // earlier and its flag is not cleared until the whole pass is over.
  if (parent_dirty) node.dirty = 1;
  if (!node.dirty) return;

  float ox = 0, oy = 0, shift = 0;
  if (parent != kNone) {
    ox = scene.nodes[parent].offset_position[0];
    oy = scene.nodes[parent].offset_position[1];
    shift = scene.nodes[parent].child_shift;
  }

  float x = 0, y = 0, width = 0, height = 0;
  const Live frame = live(world, index, prop::kFrame);
  if (node.travelling) {
    // Travel edges are already in world terms, with the ancestors passed in, so the parent's
    // offset and shift are not added on this branch.
    const VisualEdges e = scene_travel_interpolate(
        world, index, node.travel, node.travel.ancestors_x, node.travel.ancestors_y);
    x = e.left;
    y = e.top;
    width = e.right - e.left;
    height = e.bottom - e.top;
  } else {
    if (frame.present) {
      x = frame.v[0];
      y = frame.v[1];
      // The frame property animates edges, not a size: lanes {10, 20, 110, 70} make a rectangle
      // 100 wide and 50 high.
      width = frame.v[2] - frame.v[0];
      height = frame.v[3] - frame.v[1];
    } else {
      x = node.frame.x;
      y = node.frame.y;
      width = node.frame.width;
      height = node.frame.height;
    }
    // A trailing node follows its parent's right edge while the parent's width animates. If the
    // parent's frame is 300 wide but it is laid out at 260 now, the node moves 40 to the left.
    if (node.trailing && parent != kNone)
      x += scene.nodes[parent].layout_world.width - scene.nodes[parent].frame.width;
    x += ox;
    y += oy + shift;
  }
  // Stored before presence and offset are applied, whereas offset_position below includes them.
  // Children are placed from offset_position, so they move along with their parent's presence and
  // offset.
  node.layout_world = {x, y, width, height};

  const Live presence = live(world, index, prop::kPresence);
  const float p = presence.present ? presence.v[0] : 1.0f;
  PresenceLook look = presence_blend(node.look_a, node.look_b, p);
  // Reduced motion keeps the fade and resets every other part of the presence look to its default.
  if (scene.reduced_motion) {
    const float opacity = look.opacity;
    look = PresenceLook{};
    look.opacity = opacity;
  }

  const Live offset = live(world, index, prop::kOffset);
  const float px = x + look.point_x + offset.v[0] + look.fraction_x * width;
  const float py = y + look.point_y + offset.v[1] + look.fraction_y * height;
  node.offset_position = {px, py};

  ComposedNode c;
  c.has_parent = parent != kNone ? 1 : 0;
  c.parent = parent != kNone ? scene.nodes[parent].id : 0;
  c.phase = node.phase;
  c.exit_epoch = node.exit_epoch;
  c.node = node.id;
  const float s = scene.scale_factor;
  const float left = scene_snap(px, s), top = scene_snap(py, s);
  // Edges are snapped first and the size is taken as their difference, so two rectangles sharing
  // an edge still meet after snapping. Snapping the width by itself could open a gap.
  c.rect = {left, top, scene_snap(px + width, s) - left, scene_snap(py + height, s) - top};
  c.pivot = {node.pivot[0] * width + px, node.pivot[1] * height + py};

  const Live radius = live(world, index, prop::kRadius);
  c.radius = radius.present ? radius.v : node.radius;
  const Live fill = live(world, index, prop::kFill);
  c.fill = fill.present ? lanes_to_color(fill.v) : node.fill;
  const Live mask = live(world, index, prop::kMask);
  c.mask = mask.v;

  const Live opacity = live(world, index, prop::kOpacity);
  c.opacity =
      std::clamp(look.opacity * (opacity.present ? opacity.v[0] : node.opacity), 0.0f, 1.0f);
  const Live scale = live(world, index, prop::kScale);
  // An element shrinking while pressed scales about its pivot like any other.
  const float press = prop_current_scalar(world, index, prop::kPressScale).value_or(1.0f);
  // Floored at zero so that a spring overshooting below it cannot flip the node.
  const float sc = std::max(look.scale * (scale.present ? scale.v[0] : 1.0f) * press, 0.0f);
  c.scale = {sc, sc};
  c.rotation = live(world, index, prop::kRotation).v[0];
  float blur = std::max(live(world, index, prop::kBlur).v[0] + look.blur, 0.0f);
  // A blur tail too small to see becomes exactly zero, which also keeps kFlagBlurred off.
  if (blur < 1.0f / 64.0f) blur = 0.0f;
  c.blur = blur;

  const float reveal = std::clamp(look.reveal, 0.0f, 1.0f);
  // An edge of 255 means no reveal. Otherwise the inset grows with the reveal on the side's own
  // axis: edge 0 on a node 200 wide with reveal 0.25 adds 50 to mask lane 2.
  if (node.reveal_edge != 255 && reveal > 0.0f) {
    static constexpr std::size_t kLane[4] = {2, 0, 3, 1};
    const std::uint8_t edge = node.reveal_edge & 3;
    const float side = edge < 2 ? width : height;
    const float inset = reveal * side;
    c.mask[kLane[edge]] += inset;
    // The feather equals the inset until it reaches the reveal extent and stays there: with extent
    // 24, an inset of 6 gives 6 and one of 50 gives 24. The 0.001 floor avoids dividing by zero.
    c.reveal_feather[kLane[edge]] =
        std::min(inset / std::max(node.reveal_extent, 0.001f), 1.0f) * node.reveal_extent;
  }
  c.level = std::clamp(look.level, 0.0f, 1.0f);
  c.shown_while_exiting = node.phase == kExiting && node.spec.exit_hidden ? 0 : 1;

  const std::uint32_t own = live_bits(world, index);
  std::uint32_t byte0 = parent_dirty ? 2u + (own ? 1u : 0u) : 1u;
  std::uint32_t byte2 = 0;
  if (parent_dirty && scene.nodes[parent].composed) {
    const std::uint32_t pf = scene.nodes[parent].composed->flags;
    // Joins the parent's own change bits with those it inherited, so motion anywhere up the dirty
    // chain reaches this node. The parent's flags are from this same pass, as a dirty parent has
    // just been composed.
    byte2 = ((pf >> 8) | (pf >> 16)) & 0xFF;
  }
  const bool masked =
      std::any_of(c.mask.begin(), c.mask.end(), [](float v) { return v != 0.0f; }) ||
      std::any_of(c.reveal_feather.begin(), c.reveal_feather.end(),
                  [](float v) { return v != 0.0f; });
  if (masked) byte0 |= kFlagMasked;
  if (c.blur > 0.0f) byte0 |= kFlagBlurred;
  // The low byte tells why the node was composed and whether it is masked or blurred, the next
  // byte holds its own change bits, and the third the inherited ones.
  c.flags = byte0 | (own << 8) | (byte2 << 16);

  // The visual rectangle: where the node is drawn when its parent or its own
  // motion moves it away from the composed layout.
  VisualRecord& visual = scene.visuals[index];
  const bool parent_moved =
      parent != kNone &&
      (scene.visuals[parent].origin[0] != scene.nodes[parent].offset_position[0] ||
       scene.visuals[parent].origin[1] != scene.nodes[parent].offset_position[1]);
  const bool recompute = node.trailing || parent_moved || active(world, index, prop::kTravel) ||
                         active(world, index, prop::kFrame) ||
                         active(world, index, prop::kPresence) ||
                         active(world, index, prop::kOffset);
  Rect vr{px, py, width, height};
  if (recompute) {
    float vx = 0, vy = 0;
    if (node.travelling) {
      vx = x;
      vy = y;
    } else {
      // Starts from the parent's visual origin instead of the composed offset_position used above;
      // the remaining terms match the composed position.
      if (parent != kNone) {
        vx = scene.visuals[parent].origin[0];
        vy = scene.visuals[parent].origin[1];
      }
      vx += frame.present ? frame.v[0] : node.frame.x;
      vy += (frame.present ? frame.v[1] : node.frame.y) + shift;
      if (node.trailing && parent != kNone)
        vx += scene.nodes[parent].layout_world.width - scene.nodes[parent].frame.width;
    }
    vr = {vx + look.point_x + offset.v[0] + look.fraction_x * width,
          vy + look.point_y + offset.v[1] + look.fraction_y * height, width, height};
  }
  visual.rect = vr;
  // Written even when nothing was recomputed, because children compare and build on this origin
  // later in the pass.
  visual.origin = {vr.x, vr.y};
  visual.differs = !(vr == Rect{px, py, width, height});

  node.composed = c;
  scene.composed.push_back(c);
}

std::array<float, 4> snapped(const Rect& r, float scale) {
  const float left = scene_snap(r.x, scale), top = scene_snap(r.y, scale);
  return {left, top, scene_snap(r.x + r.width, scale) - left,
          scene_snap(r.y + r.height, scale) - top};
}

}  // namespace

// Rounds to 1/64 of a device pixel. At scale factor 2 the grid is 128, so 10.3 becomes 1318 / 128
// = 10.296875. The scale factor must not be zero.
float scene_snap(float edge, float scale_factor) {
  const float grid = scale_factor * 64.0f;
  return std::round(edge * grid) / grid;
}

void scene_compose(MotionWorld& world) {
  MotionScene& scene = world.scene;
  for (const std::uint32_t index : scene.order) compose_node(world, index);
  // Flags are cleared in a second loop, since clearing them while composing would hide a dirty
  // parent from its children.
  for (const std::uint32_t index : scene.order) scene.nodes[index].dirty = 0;
}

void scene_compose_now(MotionWorld& world) {
  scene_rebuild_order(world.scene);
  // The composed list may already hold entries, so its old size marks where this pass begins and a
  // recording keeps just the new ones.
  const std::size_t before = world.scene.composed.size();
  scene_compose(world);
  if (world.scene.recording)
    world.scene.kept.insert(world.scene.kept.end(),
                            world.scene.composed.begin() + static_cast<std::ptrdiff_t>(before),
                            world.scene.composed.end());
}

std::optional<std::array<float, 4>> scene_visual_rect_snapped(const MotionWorld& world, NodeId id) {
  const auto index = scene_node_index(world, id);
  // Also empty when the visual rectangle equals the composed one, so an empty result does not by
  // itself mean an unknown id.
  if (!index || !world.scene.visuals[*index].differs) return std::nullopt;
  return snapped(world.scene.visuals[*index].rect, world.scene.scale_factor);
}

std::optional<std::array<float, 4>> scene_layout_rect_snapped(const MotionWorld& world, NodeId id) {
  const auto index = scene_node_index(world, id);
  if (!index) return std::nullopt;
  return snapped(world.scene.nodes[*index].layout_world, world.scene.scale_factor);
}

}  // namespace oskel
