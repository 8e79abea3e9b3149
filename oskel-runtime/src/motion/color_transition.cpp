#include "motion/color_transition.h"

#include <algorithm>

#include "oskel-motion/props.h"
#include "oskel-runtime/paint_color.h"

namespace oskel {

namespace {

constexpr PropId kBorderColor = 65;
constexpr PropId kBorderBottomColor = 78;
constexpr PropId kHoverFillColor = 67;
constexpr PropId kPressFillColor = 68;
constexpr std::size_t kMotionShadows = 4;

Rgba linear(const Color& c) {
  const Color l = linear_color(c);
  return {l.r, l.g, l.b, l.a};
}

std::optional<Rgba> linear_of(const std::optional<Color>& c) {
  std::optional<Rgba> out;
  if (c) out = linear(*c);
  return out;
}

bool tracked(const MotionWorld& world, NodeId node, PropId prop) {
  return motion_find_track(world.store, node, prop).has_value();
}

void release(MotionWorld& world, NodeId node, PropId prop) {
  if (const auto slot = motion_find_track(world.store, node, prop)) {
    motion_unlink_track(world.store, node, *slot);
    motion_release_track(world.store, *slot);
  }
}

// A shadow's offset, blur and spread as the four lanes of a rectangle.
Rect shadow_geometry(const BoxShadow& s) {
  return {s.x, s.y, s.blur, s.spread};
}

// The colour rule for a shadow's geometry: it only moves through a track,
// which an existing shadow gets when its geometry changes.
void sync_shadow_geometry(MotionWorld& world, NodeId node, PropId prop,
                          const std::optional<Rect>& previous, const Rect& target, bool snap,
                          const SpringSpec& spring) {
  const bool unchanged = previous && *previous == target;
  if (unchanged && !snap) return;
  if (!tracked(world, node, prop)) {
    if (unchanged || !previous || snap) return;
    scene_set_frame_target(world, node, prop, *previous);
  }
  if (snap) {
    scene_set_frame_target(world, node, prop, target);
  } else {
    scene_animate_rect(world, node, prop, target, spring.duration, spring.bounce);
  }
}

void sync_shadows(MotionWorld& world, const RetainedNode& node, const RetainedNode* previous,
                  const NodeColorMotion& m) {
  static const std::vector<BoxShadow> kNone;
  const ElementExtras* extras = node.appearance.extras ? &*node.appearance.extras : nullptr;
  const ElementExtras* before =
      previous && previous->appearance.extras ? &*previous->appearance.extras : nullptr;
  if (!extras && !before) return;
  const std::vector<BoxShadow>& now = extras ? extras->shadows : kNone;
  const std::vector<BoxShadow>& was = before ? before->shadows : kNone;
  const std::size_t count = std::min(now.size(), kMotionShadows);
  for (std::size_t k = 0; k < count; ++k) {
    const auto colour = static_cast<PropId>(prop::kShadowColor0 + k);
    const auto geometry = static_cast<PropId>(prop::kShadow0 + k);
    std::optional<Rgba> was_colour;
    std::optional<Rect> was_geometry;
    if (k < was.size()) {
      was_colour = linear(was[k].color);
      was_geometry = shadow_geometry(was[k]);
    }
    transition_node_color(world, node.node_id, colour, was_colour, linear(now[k].color), m.snap,
                          m.color.duration, m.color.bounce);
    sync_shadow_geometry(world, node.node_id, geometry, was_geometry, shadow_geometry(now[k]),
                         m.snap, m.motion);
  }
  if (!previous) return;
  for (std::size_t k = count; k < std::min(was.size(), kMotionShadows); ++k) {
    release(world, node.node_id, static_cast<PropId>(prop::kShadowColor0 + k));
    release(world, node.node_id, static_cast<PropId>(prop::kShadow0 + k));
  }
}

}  // namespace

void transition_node_color(MotionWorld& world, NodeId node, PropId prop,
                           const std::optional<Rgba>& previous, const Rgba& target, bool instant,
                           float duration, float bounce) {
  const bool unchanged = previous && *previous == target;  // a NaN never equals
  // The common case returns before the track index is probed.
  if (unchanged && !instant) return;
  if (!tracked(world, node, prop)) {
    // Without a track the node shows the element's own colour.
    if (unchanged || !previous || instant) return;
    scene_set_color_now(world, node, prop, *previous);
  }
  if (instant) {
    scene_set_color_now(world, node, prop, target);
  } else {
    scene_animate_color(world, node, prop, target, duration, bounce);
  }
}

std::optional<Color> node_content_color(const RetainedNode& node) {
  std::optional<Color> out;
  if (node.text) {
    out = node.text->color;
  } else if (node.appearance.extras && node.appearance.extras->icon) {
    out = node.appearance.extras->icon_tint;
  }
  return out;
}

void sync_node_colors(MotionWorld& world, const RetainedNode& node, const RetainedNode* previous,
                      const NodeColorMotion& m) {
  const NodeId id = node.node_id;
  const Appearance& a = node.appearance;
  const SpringSpec& c = m.color;
  if (a.border_width > 0) {
    std::optional<Color> bottom_override;
    if (a.extras) bottom_override = a.extras->border_override;
    const bool bottom = bottom_override || tracked(world, id, kBorderBottomColor);
    if (bottom_override && !tracked(world, id, kBorderBottomColor)) {
      // The bottom edge takes its own colour from the one the border shows.
      std::optional<Rgba> from = sample_color_track(world, id, kBorderColor);
      if (!from && previous) from = linear(previous->appearance.border_color);
      if (from) scene_set_color_now(world, id, kBorderBottomColor, *from);
    }
    std::optional<Rgba> was;
    if (previous) was = linear(previous->appearance.border_color);
    transition_node_color(world, id, kBorderColor, was, linear(a.border_color), m.snap, c.duration,
                          c.bounce);
    if (bottom) {
      const Rgba target = linear(bottom_override.value_or(a.border_color));
      if (m.snap) {
        scene_set_color_now(world, id, kBorderBottomColor, target);
      } else {
        scene_animate_color(world, id, kBorderBottomColor, target, c.duration, c.bounce);
      }
    }
  }
  if (const std::optional<Color> content = node_content_color(node)) {
    std::optional<Rgba> was;
    if (previous) was = linear_of(node_content_color(*previous));
    transition_node_color(world, id, prop::kContentColor, was, linear(*content), m.snap,
                          m.half_color_duration, c.bounce);
  }
  const std::pair<PropId, Color Appearance::*> states[] = {
      {kHoverFillColor, &Appearance::state_color_a}, {kPressFillColor, &Appearance::state_color_b}};
  for (const auto& [prop, field] : states) {
    const Color& now = a.*field;
    if (!(now.a > 0) && !tracked(world, id, prop)) continue;
    std::optional<Rgba> was;
    if (previous) was = linear(previous->appearance.*field);
    transition_node_color(world, id, prop, was, linear(now), m.snap, c.duration, c.bounce);
  }
  sync_shadows(world, node, previous, m);
}

}  // namespace oskel
