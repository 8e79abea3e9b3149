#include "paint/focus_ring.h"

#include <algorithm>
#include <cmath>

#include "input/pointer/link_activation.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/paint_color.h"
#include "oskel-runtime/text_paint.h"

namespace oskel {
namespace {

// Motion property 77: the animated ring colour.
constexpr PropId kRingColorProp = 77;

float grow_radius(float r, float d) {
  if (r == 0) return 0;
  return r < 0 ? r - d : r + d;
}

}  // namespace

std::optional<Instance> focus_ring_instance(const Vec4& rect, const Vec4& radii,
                                            const RingStyle& ring, float scale, float opacity,
                                            bool encode_srgb, const Vec4& clip,
                                            const std::array<float, 4>& fade, uint32_t corners) {
  if (!(ring.width > 0) || !(ring.color.a > 0)) return std::nullopt;
  const Vec4 border = premultiplied_fill(ring.color, encode_srgb, opacity);
  if (!(border.w > 0)) return std::nullopt;
  const float d = (ring.offset + ring.width) * scale;
  const Vec4 grown{rect.x - d, rect.y - d, rect.z + 2 * d, rect.w + 2 * d};
  const Vec4 r{grow_radius(radii.x, d), grow_radius(radii.y, d), grow_radius(radii.z, d),
               grow_radius(radii.w, d)};
  Instance record = Instance::rounded_rect(grown, r, Vec4{}, border, ring.width * scale);
  record.clip = clip;
  // The fades are measured against the clip itself.
  record.fade = ClipInput{clip, fade, clip, corners}.words();
  return record;
}

bool focus_ring_visible(const WindowRuntimeCore& runtime, uint32_t index) {
  if (!runtime.focus.focus_visible || !runtime.focus.focused_path) return false;
  // The focused node and what lies inside it up to the next focusable one.
  std::optional<uint32_t> at = index;
  while (at && *at < runtime.tree.nodes.size()) {
    const RetainedNode& node = runtime.tree.nodes[*at];
    if (node.path == *runtime.focus.focused_path) return true;
    if (!node.parent) return false;
    if (node.callbacks && node.callbacks->focus_flags.focusable) return false;
    at = node.parent;
  }
  return false;
}

bool find_focus_ring_node(const WindowRuntimeCore& runtime) {
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const auto& callbacks = runtime.tree.nodes[i].callbacks;
    const bool own_option =
        callbacks && (callbacks->focus_ring || callbacks->focus_flags.no_focus_ring);
    if (own_option && focus_ring_visible(runtime, i)) return true;
  }
  return false;
}

std::optional<uint32_t> focus_ring_target(const WindowRuntimeCore& runtime) {
  if (!runtime.focus.focus_visible || !runtime.focus.focused_path) return std::nullopt;
  const std::optional<uint32_t> index =
      first_node_with_path(runtime.tree.nodes, *runtime.focus.focused_path);
  if (!index) return std::nullopt;
  const RetainedNode& node = runtime.tree.nodes[*index];
  // A node that takes no keyboard focus through navigation shows no ring.
  if (!node.callbacks || !node.callbacks->focus_flags.focusable) return std::nullopt;
  // A text field shows focus by its caret, a value control by its value.
  if (node.edit_binding || node.callbacks->focus_value) return std::nullopt;
  // A focus fill shows the focus in place of the ring.
  if (node.callbacks->focus_fill) return std::nullopt;
  // The current link's own highlight shows the focus instead.
  if (current_link_of(runtime, *index)) return std::nullopt;
  // A list, menu or grid marks its current member itself.
  const std::optional<uint32_t> group = focus_group_of(runtime.tree.nodes, *index);
  if (group && is_composite_kind(runtime.tree.nodes, *group)) return std::nullopt;
  // An element with a ring of its own, or none, draws that instead.
  if (find_focus_ring_node(runtime)) return std::nullopt;
  return index;
}

std::optional<RingStyle> node_ring_style(const WindowRuntimeCore& runtime, uint32_t index,
                                         std::optional<uint32_t> target) {
  const RetainedNode& node = runtime.tree.nodes[index];
  if (target == index && runtime.window.accent_index < runtime.window.focus_ring_palette.size()) {
    return RingStyle{runtime.window.focus_ring_palette[runtime.window.accent_index],
                     kKeyboardRingWidth, kKeyboardRingOffset};
  }
  std::optional<RingStyle> chosen;
  const bool own_option =
      node.callbacks && (node.callbacks->focus_ring || node.callbacks->focus_flags.no_focus_ring);
  if (own_option && (target == index || focus_ring_visible(runtime, index))) {
    // A node that switched its ring off shows nothing while it has focus.
    if (!node.callbacks->focus_ring) return std::nullopt;
    const FocusRing& own = *node.callbacks->focus_ring;
    chosen = RingStyle{own.color, own.width, own.offset};
  } else if (node.props && node.props->outline) {
    const ElementOutline& outline = *node.props->outline;
    chosen = RingStyle{outline.color, outline.width, outline.offset};
  }
  if (!chosen) return std::nullopt;
  const Color c = linear_color(chosen->color);
  const Rgba animated =
      animated_color_or(runtime.motion, node.node_id, kRingColorProp, {c.r, c.g, c.b, c.a});
  chosen->color = {animated[0], animated[1], animated[2], animated[3]};
  return chosen;
}

}  // namespace oskel
