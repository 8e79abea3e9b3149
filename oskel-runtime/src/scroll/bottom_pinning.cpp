/*
 * Works out the y offset at which a viewport pinned to its end paints. The shift of the end child
 * between layout and scene is added to the end of the scroll range, after the loop over the
 * children has found where the content's laid-out bottom lies. When a needed piece is missing the
 * result is absent rather than zero, since zero would mean painting from the top.
 */
#include "scroll/bottom_pinning.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "oskel-motion/scene.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/scroll_motion.h"
#include "scroll/growth_rows.h"

namespace oskel {

std::optional<double> child_scene_shift(const WindowRuntimeCore& runtime, uint32_t viewport,
                                        uint32_t child, double bottom) {
  const RetainedNode& c = runtime.tree.nodes[child];
  const auto index = scene_node_index(runtime.motion, c.node_id);
  if (!index) return std::nullopt;
  const auto& composed = runtime.motion.scene.nodes[*index].composed;
  if (!composed) return std::nullopt;
  // A child laid out at y 500 and drawn at 520 gives 20; if the painted bottom also lies 5 below
  // the laid-out one, 15 remains.
  return (double{composed->rect[1]} - c.window_rect[1]) -
         (bottom - runtime.tree.nodes[viewport].window_rect[3]);
}

std::optional<double> apply_bottom_pinning(const WindowRuntimeCore& runtime, uint32_t viewport,
                                           double bottom) {
  const RetainedNode& v = runtime.tree.nodes[viewport];
  const auto found = runtime.scroll.viewports.find(v.node_id);
  if (found == runtime.scroll.viewports.end()) return std::nullopt;
  const ViewportScroll& s = found->second;
  if (!s.pinned_to_end || v.rare_or_empty().scroll_mode != ScrollMode::pinned) return std::nullopt;
  const auto end = end_child(runtime, viewport);
  if (!end) return std::nullopt;
  const auto shift = child_scene_shift(runtime, viewport, *end, bottom);
  if (!shift) return std::nullopt;

  // The content's laid-out bottom, less what growth elements lost since
  // their rows were measured. The first child counts even before it has a
  // scene node; later ones only while they show.
  const NodeList& nodes = runtime.tree.nodes;
  bool any = false;
  double content_bottom = -INFINITY;
  for (size_t c = size_t{viewport} + 1; c < nodes.size(); ++c) {
    const RetainedNode& child = nodes[c];
    // Descendants follow their viewport in the list, so the first node whose parent is absent or
    // comes before the viewport ends the walk. Deeper descendants are passed over by the next
    // test.
    if (!child.parent || *child.parent < viewport) break;
    if (*child.parent != viewport || child.taken) continue;
    const bool first = !any;
    any = true;
    if (!first && !live_scene_child(runtime, static_cast<uint32_t>(c))) continue;
    float shrink = 0;
    if (child.rare_or_empty().growth) {
      const auto g = runtime.scroll.growth.states.find(child.node_id);
      if (g != runtime.scroll.growth.states.end()) {
        // With a base of 80 and a reference of 60 the child's bottom counts 20 higher; a reference
        // above the base takes nothing off.
        shrink = std::max(0.0f, g->second.base - child.growth_shrink_reference);
      }
    }
    content_bottom = std::fmax(content_bottom, double{child.window_rect[3]} - shrink);
  }
  if (!any) return std::nullopt;

  const double d = *shift;
  // The tail caps the offset only while the viewport has not scrolled past it; the small slack
  // absorbs rounding.
  const double bound =
      s.tail && s.y <= *s.tail + 1e-6 ? *s.tail : std::numeric_limits<double>::infinity();
  // Free space under the content, negative when it overflows: a viewport bottom of 600 and a
  // content bottom of 580 leave 20.
  const double room = double{v.window_rect[3]} - content_bottom;
  // Taken when the content fills the viewport to within half a point, or when the shift covers the
  // free space: with a room of 20, from a shift of 19.5 on. This result is not held at zero, so it
  // can be negative.
  if (s.compensation_enabled && (room <= 0.5 || d - room >= -0.5)) {
    return d + std::fmin(vertical_scroll_range(runtime, viewport), bound);
  }
  if (s.y_max > 0) return std::max(0.0, d + std::fmin(s.y_max, bound));
  // Here y_max offers nothing to scroll, so only a positive offset is worth reporting.
  const double painted = d + std::fmin(vertical_scroll_range(runtime, viewport), bound);
  if (painted > 0) return painted;
  return std::nullopt;
}

std::optional<uint32_t> nearest_vertical_viewport(const WindowRuntimeCore& runtime,
                                                  std::string_view key) {
  const auto node = find_live_node_by_key(runtime, key);
  if (!node) return std::nullopt;
  return enclosing_vertical_viewport(runtime.tree.nodes, *node);
}

}  // namespace oskel
