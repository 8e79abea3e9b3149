/*
 * Turns the difference between a node's old and new colours into snaps or springs on the motion
 * tracks. sync_node_colors walks the painted parts in turn, converts each colour to linear and
 * hands the old value, if there is one, and the target to transition_node_color. Shadow geometry
 * follows a parallel path through sync_shadow_geometry, and the border's bottom edge has its own
 * handling because it can borrow the border's colour. The tracks in MotionWorld are the only state
 * kept between commits, so whether a track exists decides much of what happens here.
 * same_extra_visuals serves the commit's test for nodes that need no work.
 */
#include "motion/color_transition.h"

#include <algorithm>

#include "motion/scalar_props.h"
#include "oskel-motion/props.h"
#include "oskel-runtime/paint_color.h"

namespace oskel {

namespace {

using prop::kBorderBottomColor;
using prop::kBorderColor;
// Shadow k uses the tracks kShadowColor0 + k and kShadow0 + k; shadows past this count get none.
constexpr std::size_t kMotionShadows = prop::kEdgeTracks;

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

// The track leaves the node's list before its slot is given back, so the node never refers to a
// released slot. Without a track this does nothing.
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
  // An unchanged shadow still goes on under a snap, because its track may be part way through a
  // spring and has to be put on the target.
  if (unchanged && !snap) return;
  if (!tracked(world, node, prop)) {
    if (unchanged || !previous || snap) return;
    // The new track is seeded with the old geometry so the spring has a place to start: a blur
    // going from 4 to 12 begins at 4.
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
  // Stands in for the list of a missing record; it is static because the references below may bind
  // to it.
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
    // A gap entry counts as no shadow, so whatever now fills slot k has no old values to start
    // from and, unless a track exists already, shows its own at once.
    if (k < was.size() && was[k].presence != kShadowGap) {
      was_colour = linear(was[k].color);
      was_geometry = shadow_geometry(was[k]);
    }
    transition_node_color(world, node.node_id, colour, was_colour, linear(now[k].color), m.snap,
                          m.color.duration, m.color.bounce);
    sync_shadow_geometry(world, node.node_id, geometry, was_geometry, shadow_geometry(now[k]),
                         m.snap, m.motion);
  }
  if (!previous) return;
  // With three shadows before and one now, slots 1 and 2 are released. A track left behind would
  // steer a later shadow in that slot from stale values.
  for (std::size_t k = count; k < std::min(was.size(), kMotionShadows); ++k) {
    release(world, node.node_id, static_cast<PropId>(prop::kShadowColor0 + k));
    release(world, node.node_id, static_cast<PropId>(prop::kShadow0 + k));
  }
}

// A two-stop gradient that is not radial is the node's colour pair; any
// other gradient animates stop by stop, through the first eight.
bool is_color_pair(const Gradient& g) {
  return g.kind != kGradientRadial && g.stop_count == 2;
}

const Gradient* gradient_of(const ElementExtras* extras) {
  return extras && extras->gradient ? &*extras->gradient : nullptr;
}

void sync_gradient(MotionWorld& world, NodeId id, const ElementExtras* extras,
                   const ElementExtras* before, const NodeColorMotion& m) {
  const Gradient* now = gradient_of(extras);
  if (!now) return;
  const Gradient* was = gradient_of(before);
  const SpringSpec& c = m.color;
  if (is_color_pair(*now)) {
    // Pairs and stop lists live on different tracks, so old colours are used only when the old
    // gradient had the same form. A gradient that switches form gets no start colour from its old
    // stops.
    const bool had_pair = was && is_color_pair(*was);
    for (std::size_t k = 0; k < 2; ++k) {
      std::optional<Rgba> previous;
      if (had_pair) previous = linear(was->stops[k].color);
      transition_node_color(world, id, static_cast<PropId>(prop::kGradientColor0 + k), previous,
                            linear(now->stops[k].color), m.snap, c.duration, c.bounce);
    }
    return;
  }
  const bool had_list = was && !is_color_pair(*was);
  const std::size_t count = std::min<std::size_t>(now->stop_count, prop::kColorListTracks);
  for (std::size_t k = 0; k < count; ++k) {
    std::optional<Rgba> previous;
    // Stops are matched by position: growing from three stops to five gives stops 0 to 2 an old
    // colour and leaves 3 and 4 without one.
    if (had_list && k < was->stop_count) previous = linear(was->stops[k].color);
    transition_node_color(world, id, static_cast<PropId>(prop::kRadialColor0 + k), previous,
                          linear(now->stops[k].color), m.snap, c.duration, c.bounce);
  }
}

void sync_stroke(MotionWorld& world, NodeId id, const ElementExtras* extras,
                 const ElementExtras* before, const NodeColorMotion& m) {
  if (!extras || !extras->stroke) return;
  std::optional<Rgba> previous;
  // A stroke that has just appeared has no old colour and so starts no new track.
  if (before && before->stroke) previous = linear(before->stroke->color);
  transition_node_color(world, id, prop::kOutlineColor, previous, linear(extras->stroke->color),
                        m.snap, m.color.duration, m.color.bounce);
}

}  // namespace

// A missing record compares as a default one, so null equals a record whose compared fields all
// hold defaults. Of the stroke only the colour counts, and of the icon only its presence and turn;
// the caller same_visuals compares the tint through node_content_color.
bool same_extra_visuals(const ElementExtras* a, const ElementExtras* b) {
  if (a == b) return true;
  static const ElementExtras kNone;
  const ElementExtras& x = a ? *a : kNone;
  const ElementExtras& y = b ? *b : kNone;
  const auto stroke_color = [](const ElementExtras& e) {
    return e.stroke ? std::optional<Color>(e.stroke->color) : std::nullopt;
  };
  return x.shadows == y.shadows && x.border_override == y.border_override &&
         x.extra_opacity == y.extra_opacity && x.icon.has_value() == y.icon.has_value() &&
         x.icon_turn == y.icon_turn && x.gradient == y.gradient &&
         stroke_color(x) == stroke_color(y);
}

void transition_node_color(MotionWorld& world, NodeId node, PropId prop,
                           const std::optional<Rgba>& previous, const Rgba& target, bool instant,
                           float duration, float bounce) {
  const bool unchanged = previous && *previous == target;  // a NaN never equals
  // The common case returns before the track index is probed.
  if (unchanged && !instant) return;
  // A track that exists is steered even when there is no old colour, since it already holds a
  // value to move from.
  if (!tracked(world, node, prop)) {
    // Without a track the node shows the element's own colour.
    if (unchanged || !previous || instant) return;
    // Seeds the track before the spring below: red going from 0.2 to 0.8 is set to 0.2 first and
    // then animated, so the first frame does not jump.
    scene_set_color_now(world, node, prop, *previous);
  }
  if (instant) {
    scene_set_color_now(world, node, prop, target);
  } else {
    scene_animate_color(world, node, prop, target, duration, bounce);
  }
}

// Text takes precedence over an icon. With neither, the result is empty and sync_node_colors
// leaves the content track alone.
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
    // An existing bottom track keeps the edge in play after its override is gone, so the edge can
    // move back to the border's colour.
    const bool bottom = bottom_override || tracked(world, id, kBorderBottomColor);
    // This has to come before the border's own transition, which under a snap may already have put
    // the border track on its new colour.
    if (bottom_override && !tracked(world, id, kBorderBottomColor)) {
      // The bottom edge takes its own colour from the one the border shows.
      std::optional<Rgba> from = sample_color_track(world, id, kBorderColor);
      // Without a border track the border was showing the element's own old colour.
      if (!from && previous) from = linear(previous->appearance.border_color);
      if (from) scene_set_color_now(world, id, kBorderBottomColor, *from);
    }
    std::optional<Rgba> was;
    if (previous) was = linear(previous->appearance.border_color);
    transition_node_color(world, id, kBorderColor, was, linear(a.border_color), m.snap, c.duration,
                          c.bounce);
    if (bottom) {
      // While an override is set the edge heads for it; once removed, the target is the border's
      // new colour.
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
    // Content runs on its own duration, which node_motion computes as half the colour spring's but
    // at least 0.1: 0.5 gives 0.25, and 0.12 gives 0.1.
    transition_node_color(world, id, prop::kContentColor, was, linear(*content), m.snap,
                          m.half_color_duration, c.bounce);
  }
  sync_override_amount(world, node, m.snap, m.had_scene, m.motion);
  const std::pair<PropId, Color Appearance::*> states[] = {
      {prop::kHoverColor, &Appearance::state_color_a},
      {prop::kPressColor, &Appearance::state_color_b}};
  for (const auto& [prop, field] : states) {
    const Color& now = a.*field;
    // A fill with no visible alpha needs no track, and the negated test also skips a NaN alpha. If
    // a track exists the change still goes through, so a fading fill reaches its transparent
    // target.
    if (!(now.a > 0) && !tracked(world, id, prop)) continue;
    std::optional<Rgba> was;
    if (previous) was = linear(previous->appearance.*field);
    transition_node_color(world, id, prop, was, linear(now), m.snap, c.duration, c.bounce);
  }
  const ElementExtras* extras = a.extras ? &*a.extras : nullptr;
  const ElementExtras* before =
      previous && previous->appearance.extras ? &*previous->appearance.extras : nullptr;
  // The old record alone is reason to go on: a node that lost its extras may still have shadow
  // tracks to release.
  if (!extras && !before) return;
  sync_shadows(world, node, previous, m);
  sync_gradient(world, id, extras, before, m);
  sync_stroke(world, id, extras, before, m);
}

}  // namespace oskel
