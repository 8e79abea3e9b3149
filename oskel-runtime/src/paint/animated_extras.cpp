/*
 * Lays the motion tracks' current values over copies of an element's shadow, gradient and stroke.
 * Colours go through animated_srgb, which offers the element's colour in linear form as the
 * fallback and turns the answer back to sRGB. Fields not read from a track keep the element's own
 * value.
 */
#include "paint/animated_extras.h"

#include <algorithm>

#include "oskel-motion/props.h"
#include "oskel-runtime/paint_color.h"

namespace oskel {

namespace {

// The track's colour (linear) back in the element's sRGB form, or `own`.
Color animated_srgb(const MotionWorld& world, NodeId node, PropId prop, const Color& own) {
  const Color l = linear_color(own);
  const Rgba c = animated_color_or(world, node, prop, {l.r, l.g, l.b, l.a});
  // An unchanged answer returns `own` itself, so a resting colour picks up no rounding from the
  // round trip.
  if (c == Rgba{l.r, l.g, l.b, l.a}) return own;
  return {srgb_encode(c[0]), srgb_encode(c[1]), srgb_encode(c[2]), c[3]};
}

}  // namespace

BoxShadow animated_shadow(const MotionWorld& world, NodeId node, std::size_t index,
                          const BoxShadow& own) {
  // A larger index would run past the shadow colours' property ids.
  if (world.store.active.empty() || index >= prop::kEdgeTracks) return own;
  BoxShadow s = own;
  s.color = animated_srgb(world, node, static_cast<PropId>(prop::kShadowColor0 + index), own.color);
  const Shadow geometry = animated_shadow_or(world.store, node, static_cast<uint32_t>(index),
                                             {own.x, own.y, own.blur, own.spread, {}, 0});
  s.x = geometry.offset_x;
  s.y = geometry.offset_y;
  s.blur = geometry.blur;
  s.spread = geometry.spread;
  return s;
}

Gradient animated_gradient(const MotionWorld& world, NodeId node, const Gradient& own) {
  if (world.store.active.empty()) return own;
  Gradient g = own;
  // Two-stop gradients that are not radial have their own pair of tracks. The rest, a three-stop
  // linear one included, use the radial list, and stops past kColorListTracks keep their own
  // colour.
  const bool pair = own.kind != kGradientRadial && own.stop_count == 2;
  const std::size_t count =
      pair ? 2 : std::min<std::size_t>(own.stop_count, prop::kColorListTracks);
  const PropId first = pair ? prop::kGradientColor0 : prop::kRadialColor0;
  for (std::size_t k = 0; k < count; ++k) {
    g.stops[k].color =
        animated_srgb(world, node, static_cast<PropId>(first + k), own.stops[k].color);
  }
  return g;
}

Stroke animated_stroke(const MotionWorld& world, NodeId node, const Stroke& own) {
  if (world.store.active.empty()) return own;
  Stroke s = own;
  s.color = animated_srgb(world, node, prop::kOutlineColor, own.color);
  return s;
}

}  // namespace oskel
