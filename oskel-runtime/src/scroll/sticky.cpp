/*
 * Works out how far sticky nodes shift, where a node shows after scrolling, sticking and
 * anchoring, and how far stuck headers cover a viewport's top. window_rect is the place before
 * scrolling, so the offsets in the viewport map are subtracted here. shift_for holds the sticking
 * rules; sticky_shift gives it a spec that pending scroll requests may override, while
 * sticky_node_rect uses the nodes' own specs. Nothing is cached or written to the runtime, so
 * results hold only for the offsets at the time of the call.
 */
#include "scroll/sticky.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "oskel-runtime/layout_pass.h"
#include "oskel-runtime/scroll_motion.h"

namespace oskel {
namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The nearest viewport above `index` on an axis, and the sum of the offsets
// on that axis of the nodes from the parent up to it.
struct Enclosing {
  uint32_t viewport = 0;
  double scrolled = 0;
};

using ViewportMap = std::unordered_map<NodeId, ViewportScroll>;

// The found viewport's own offset is part of the sum, because a node's entry is added before the
// node is tested. The walk can stop there: viewports further out move the element and its viewport
// alike, so they do not change the distance between them.
std::optional<Enclosing> enclosing(const NodeList& nodes, const ViewportMap& viewports,
                                   uint32_t index, bool horizontal) {
  double scrolled = 0;
  for (auto at = nodes[index].parent; at; at = nodes[*at].parent) {
    const RetainedNode& node = nodes[*at];
    if (const auto s = viewports.find(node.node_id); s != viewports.end()) {
      scrolled += horizontal ? s->second.x : s->second.y;
    }
    if (horizontal ? is_horizontal_viewport(node) : is_vertical_viewport(node)) {
      return Enclosing{*at, scrolled};
    }
  }
  return std::nullopt;
}

std::optional<Enclosing> enclosing(const WindowRuntimeCore& runtime, uint32_t index,
                                   bool horizontal) {
  return enclosing(runtime.tree.nodes, runtime.scroll.viewports, index, horizontal);
}

float finite_or_zero(float v) {
  return std::isfinite(v) ? v : 0.0f;
}

bool is_anchored(const RetainedNode& node) {
  const NodeRare& rare = node.rare_or_empty();
  return rare.anchor && rare.anchor->anchor_key;
}

StickyPlace own_sticky_spec(const RetainedNode& node) {
  const NodeRare& rare = node.rare_or_empty();
  return {rare.sticky_edge, rare.sticky_inset, rare.sticky_to_bottom != 0};
}

std::array<float, 2> shift_for(const NodeList& nodes, const ViewportMap& viewports, uint32_t index,
                               const StickyPlace& place) {
  const RetainedNode& node = nodes[index];
  if (place.sticky_edge == 255 || !node.parent) return {0, 0};
  const RetainedNode& parent = nodes[*node.parent];
  const auto& e = node.window_rect;
  const auto& p = parent.window_rect;
  float g = place.sticky_inset;
  if (place.sticky_edge == static_cast<uint8_t>(StickyEdge::left)) {
    const auto v = enclosing(nodes, viewports, index, true);
    if (!v) return {0, 0};
    const float m = nodes[v->viewport].window_rect[0];
    const auto l = static_cast<float>(v->scrolled);
    // How far right the element may go before it meets its parent's right inset. A direct child of
    // the viewport has no such limit.
    const float room = *node.parent == v->viewport
                           ? kInfinity
                           : (p[2] - m - l - parent.insets[2]) - (e[2] - m - l);
    // An element laid out 40 from the viewport's left, scrolled by 100 with an inset of 8, shifts
    // by 100 - 40 + 8 = 68 and shows at 8. The outer max keeps an element that has not reached the
    // edge where it was laid out.
    const float shift = std::max(std::min(l - (e[0] - m) + g, room), 0.0f);
    return {finite_or_zero(shift), 0};
  }
  const auto v = enclosing(nodes, viewports, index, false);
  if (!v) return {0, 0};
  const auto& vr = nodes[v->viewport].window_rect;
  const float top = vr[1], bottom = vr[3];
  const auto l = static_cast<float>(v->scrolled);
  const bool own = *node.parent == v->viewport;
  // From here on positions are measured from the viewport's top after scrolling: u and t bound the
  // parent's padded box, lower is the element's bottom and upper its top.
  const float u = own ? -kInfinity : p[1] - top - l + parent.insets[1];
  const float t = own ? kInfinity : p[3] - top - l - parent.insets[3];
  const float lower = e[3] - top - l;
  const float upper = e[1] - top - l;
  // Takes the height off the inset, so that for a top edge the element's bottom lands on it: inset
  // 50 and height 30 put the top at 20.
  if (place.sticky_to_bottom) g -= lower - upper;
  float shift;
  if (place.sticky_edge == static_cast<uint8_t>(StickyEdge::top)) {
    const float room = t - lower;
    // With its top at -80 and an inset of 10 the element moves down 90, or less when its bottom
    // reaches the end of the parent first.
    shift = std::max(std::isnan(room) ? g - upper : std::min(g - upper, room), 0.0f);
  } else {
    // Any other edge counts as the bottom and shifts upwards only. In a viewport 600 high with
    // inset 10, an element ending at 700 moves by -110 to end at 590, unless its top meets the
    // parent's start before that.
    shift = std::min(std::max((bottom - top) - g - lower, u - upper), 0.0f);
  }
  return {0, finite_or_zero(shift)};
}

}  // namespace

StickyPlace sticky_spec_for_node(const WindowRuntimeCore& runtime, uint32_t index) {
  const RetainedNode& node = runtime.tree.nodes[index];
  // A pending request that keeps content in place holds the header it
  // lies in where it was, at the top.
  for (const ScrollRequest& r : runtime.scroll.requests) {
    // The first request naming this node's path wins over the node's own spec.
    if (r.stuck_header && *r.stuck_header == node.path) {
      return {static_cast<uint8_t>(StickyEdge::top), r.header_offset, false};
    }
  }
  return own_sticky_spec(node);
}

std::array<float, 2> sticky_shift(const WindowRuntimeCore& runtime, uint32_t index) {
  return shift_for(runtime.tree.nodes, runtime.scroll.viewports, index,
                   sticky_spec_for_node(runtime, index));
}

std::array<float, 4> sticky_node_rect(const NodeList& nodes, const ViewportMap& viewports,
                                      uint32_t index, float window_width, float window_height) {
  const RetainedNode& node = nodes[index];
  std::array<float, 4> r = node.window_rect;
  double sx = 0, sy = 0;
  if (!viewports.empty() && !is_anchored(node)) {
    // Begins at the parent, because a viewport's offset moves its content and not itself.
    for (auto at = node.parent; at; at = nodes[*at].parent) {
      const RetainedNode& a = nodes[*at];
      if (const auto s = viewports.find(a.node_id); s != viewports.end()) {
        sx += s->second.x;
        sy += s->second.y;
      }
      // Tested after adding the offset: an anchored node that scrolls still moves what it holds,
      // while the viewports around it no longer count.
      if (is_anchored(a)) break;
    }
  }
  float dx = 0, dy = 0;
  std::optional<uint32_t> anchored;
  // Unlike the walk above this one includes the node itself, which may be sticky or anchored.
  for (std::optional<uint32_t> at = index; at; at = nodes[*at].parent) {
    const std::array<float, 2> shift =
        shift_for(nodes, viewports, *at, own_sticky_spec(nodes[*at]));
    dx += shift[0];
    dy += shift[1];
    if (is_anchored(nodes[*at])) {
      anchored = at;
      break;
    }
  }
  // An anchored element goes beside its target where the target shows; only
  // an earlier node can be the target, so the placement never loops.
  if (anchored && *anchored != 0) {
    const RetainedNode& a = nodes[*anchored];
    const AnchorSpec& spec = *a.rare_or_empty().anchor;
    if (const auto target = anchor_target(nodes, *anchored, *spec.anchor_key)) {
      const std::array<float, 4> t =
          sticky_node_rect(nodes, viewports, *target, window_width, window_height);
      const auto& own = a.window_rect;
      const auto placed =
          anchored_position(spec, t, own[2] - own[0], own[3] - own[1], window_width, window_height);
      // Added as the difference from the laid out place, so whatever lies inside the anchored node
      // moves along with it: laid out at 10 and placed at 200 adds 190.
      dx += placed[0] - own[0];
      dy += placed[1] - own[1];
    }
  }
  const auto x = static_cast<float>(sx), y = static_cast<float>(sy);
  return {r[0] - x + dx, r[1] - y + dy, r[2] - x + dx, r[3] - y + dy};
}

namespace {

// Whether node `index` is shifted now by sticking to a top or bottom edge.
bool stuck_vertically(const WindowRuntimeCore& runtime, uint32_t index) {
  const StickyPlace rare = sticky_spec_for_node(runtime, index);
  if (rare.sticky_edge == 255 || rare.sticky_edge == static_cast<uint8_t>(StickyEdge::left)) {
    return false;
  }
  return sticky_shift(runtime, index)[1] != 0;
}

// The node's top and bottom where it shows in the window.
std::array<float, 2> shown_span(const WindowRuntimeCore& runtime, uint32_t index) {
  const std::array<float, 4> r =
      sticky_node_rect(runtime.tree.nodes, runtime.scroll.viewports, index,
                       runtime.window.viewport_size[0], runtime.window.viewport_size[1]);
  return {r[1], r[3]};
}

}  // namespace

StuckInset sticky_top_inset(const WindowRuntimeCore& runtime, uint32_t viewport, uint32_t target) {
  if (!runtime.tree.sticky_layers) return {};
  const auto [a, viewport_bottom] = shown_span(runtime, viewport);
  const float b = viewport_bottom - a;
  // A target inside a stuck header moves with the header.
  std::optional<uint32_t> holder;
  for (std::optional<uint32_t> at = target; at && *at != viewport;
       at = runtime.tree.nodes[*at].parent) {
    if (!stuck_vertically(runtime, *at)) continue;
    const auto [top, bottom] = shown_span(runtime, target);
    // Half a point of tolerance on both sides keeps rounding from causing a scroll.
    if (top >= a - 0.5f && bottom <= a + b + 0.5f) return {false, bottom};
    holder = at;
    break;
  }
  float inset = 0;
  for (uint32_t k = 0; k < runtime.tree.nodes.size(); ++k) {
    // The header holding the target is left out, since the target moves with it and is not covered
    // by it. An empty holder equals no index.
    if (k == holder || !runtime.tree.nodes[k].parent || runtime.tree.nodes[k].taken) continue;
    // Only nodes pushed down count; those stuck to the bottom edge are shifted up.
    if (!stuck_vertically(runtime, k) || !(sticky_shift(runtime, k)[1] > 0)) continue;
    // Headers of a viewport nested inside this one belong to that one and are passed over.
    const auto around = enclosing(runtime, k, false);
    if (!around || around->viewport != viewport) continue;
    // The deepest header decides: bottoms 40 and 72 below the top give 72, not their sum.
    inset = std::max(inset, shown_span(runtime, k)[1] - a);
  }
  return {true, inset};
}

}  // namespace oskel
