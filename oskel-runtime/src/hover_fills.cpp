/*
 * Drives the hover and press fills of nodes through two scalar levels in the motion world. The
 * update pass compares pointer state with the current levels and sets or animates those that
 * differ; the blend function later reads the same levels and lays the fills over a background. A
 * fill whose colour has zero alpha is left out of both.
 */
#include "oskel-runtime/hover_fills.h"

#include "oskel-motion/props.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel-runtime/paint_color.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {
namespace {

constexpr float kHoverLeave = 0.1f;
constexpr float kPressIn = 0.1f, kPressOut = 0.25f;

bool node_hit(const WindowRuntimeCore& runtime, uint32_t index, float x, float y) {
  const NodeId id = runtime.nodes[index].node_id;
  for (const HitRegion& r : runtime.paint.hit_regions) {
    // Right and bottom edges are exclusive, so of two regions that share an edge only one takes a
    // point on it.
    if (r.node_id == id && x >= r.rect[0] && x < r.rect[2] && y >= r.rect[1] && y < r.rect[3])
      return true;
  }
  return false;
}

// `key` is `ancestor` or lies below it.
bool at_or_below(const std::string& key, const std::string& ancestor) {
  // The slash check keeps siblings apart: "a/b" lies below "a", but "ab" does not.
  return key == ancestor ||
         (key.size() > ancestor.size() && key.starts_with(ancestor) && key[ancestor.size()] == '/');
}

// A property without a value reads as level 0; `tracked` tells whether the node has a track for
// it.
float level_of(const MotionWorld& world, NodeId id, PropId prop, bool* tracked = nullptr) {
  const auto index = scene_node_index(world, id);
  if (tracked) *tracked = index && scene_has_track(world, *index, prop);
  const auto v = scene_prop_current(world, id, prop);
  return v ? (*v)[0] : 0.0f;
}

// Source-over blending with straight alpha, after the fill colour is made linear. Strength 0.5 and
// alpha 0.2 give k = 0.1; over an opaque bottom the result is a tenth fill and alpha 1.
Rgba over(const Rgba& bottom, const Color& srgb, float strength) {
  const Color c = linear_color(srgb);
  const float k = std::clamp(strength, 0.0f, 1.0f) * c.a;
  // Returning here also avoids 0 / 0 below when fill and bottom are both fully transparent.
  if (!(k > 0)) return bottom;
  const float a = k + bottom[3] * (1 - k);
  const auto mix = [&](float top, float under) {
    return (top * k + under * bottom[3] * (1 - k)) / a;
  };
  return {mix(c.r, bottom[0]), mix(c.g, bottom[1]), mix(c.b, bottom[2]), a};
}

}  // namespace

bool update_hover_fills(WindowRuntimeCore& runtime) {
  MotionWorld& world = runtime.motion;
  const PointerState& p = runtime.pointer;
  const std::optional<std::string> held =
      p.capture ? std::optional<std::string>{p.capture->key} : std::nullopt;
  bool changed = false;
  for (uint32_t i = 0; i < runtime.nodes.size(); ++i) {
    const RetainedNode& node = runtime.nodes[i];
    const Appearance& a = node.appearance;
    const bool hover_fill = a.state_color_a.a > 0, press_fill = a.state_color_b.a > 0;
    if (!hover_fill && !press_fill) continue;
    if (node.taken || !scene_node_index(world, node.node_id)) continue;
    const bool live = !is_in_exiting_subtree(runtime, i);
    const bool enabled = live && node_accepts_input(runtime, i);
    const bool hit =
        enabled && runtime.pointer_position &&
        node_hit(runtime, i, (*runtime.pointer_position)[0], (*runtime.pointer_position)[1]);
    // A node in an exiting subtree keeps its levels: neither fill is started or ended.
    if (!live) continue;
    if (hover_fill) {
      // While something is held only it and its ancestors show hover.
      const bool active = hit && (!held || at_or_below(*held, node.path));
      bool tracked = false;
      const float now = level_of(world, node.node_id, prop::kHoverLevel, &tracked);
      const float target = active ? 1.0f : 0.0f;
      // A node that was never hovered has no track and needs none until it becomes active.
      if (now != target && (tracked || active)) {
        if (active) {
          // Hover appears at once; only leaving is animated.
          scene_set_scalar_now(world, node.node_id, prop::kHoverLevel, value_kind::kOpacity, 1);
        } else {
          Easing ease;
          ease.kind = EasingKind::cubic_bezier;
          ease.x2 = 0.58f;
          ease.y2 = 1;
          scene_animate_scalar_with(world, node.node_id, prop::kHoverLevel, 0,
                                    transition_tween(kHoverLeave, ease), value_kind::kOpacity);
        }
        changed = true;
      }
    }
    if (press_fill) {
      // Only the held node itself shows the press, not its ancestors as with hover. It counts as
      // pressed by the capture's flag or while the pointer is over it.
      const bool pressed = enabled && held && *held == node.path && (p.capture_pressed || hit);
      bool tracked = false;
      const float now = level_of(world, node.node_id, prop::kPressLevel, &tracked);
      const float target = pressed ? 1.0f : 0.0f;
      // As with hover, a release matters only where a track exists.
      if (now != target && (tracked || pressed)) {
        scene_animate_scalar(world, node.node_id, prop::kPressLevel, target,
                             pressed ? kPressIn : kPressOut, 0, value_kind::kOpacity);
        changed = true;
      }
    }
  }
  // True when a level was set or an animation was requested in this pass.
  return changed;
}

Rgba hover_fills_over(const MotionWorld& world, NodeId id, const Appearance& a,
                      const Rgba& background) {
  // The press fill is blended after hover and so lies on top; swapping them changes the colour
  // when both show.
  Rgba out = background;
  if (a.state_color_a.a > 0)
    out = over(out, a.state_color_a, level_of(world, id, prop::kHoverLevel));
  if (a.state_color_b.a > 0)
    out = over(out, a.state_color_b, level_of(world, id, prop::kPressLevel));
  return out;
}

}  // namespace oskel
