#include "scroll/sticky.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

std::optional<Enclosing> enclosing(const WindowRuntimeCore& runtime, uint32_t index,
                                   bool horizontal) {
  double scrolled = 0;
  for (auto at = runtime.tree.nodes[index].parent; at; at = runtime.tree.nodes[*at].parent) {
    const RetainedNode& node = runtime.tree.nodes[*at];
    if (const auto s = runtime.scroll.viewports.find(node.node_id);
        s != runtime.scroll.viewports.end()) {
      scrolled += horizontal ? s->second.x : s->second.y;
    }
    if (horizontal ? is_horizontal_viewport(node) : is_vertical_viewport(node)) {
      return Enclosing{*at, scrolled};
    }
  }
  return std::nullopt;
}

float finite_or_zero(float v) {
  return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

StickyPlace sticky_spec_for_node(const WindowRuntimeCore& runtime, uint32_t index) {
  const RetainedNode& node = runtime.tree.nodes[index];
  // A pending request that keeps content in place holds the header it
  // lies in where it was, at the top.
  for (const ScrollRequest& r : runtime.scroll.requests) {
    if (r.stuck_header && *r.stuck_header == node.path) {
      return {static_cast<uint8_t>(StickyEdge::top), r.header_offset, false};
    }
  }
  const NodeRare& rare = node.rare_or_empty();
  return {rare.sticky_edge, rare.sticky_inset, rare.sticky_to_bottom != 0};
}

std::array<float, 2> sticky_shift(const WindowRuntimeCore& runtime, uint32_t index) {
  const RetainedNode& node = runtime.tree.nodes[index];
  const StickyPlace rare = sticky_spec_for_node(runtime, index);
  if (rare.sticky_edge == 255 || !node.parent) return {0, 0};
  const RetainedNode& parent = runtime.tree.nodes[*node.parent];
  const auto& e = node.window_rect;
  const auto& p = parent.window_rect;
  float g = rare.sticky_inset;
  if (rare.sticky_edge == static_cast<uint8_t>(StickyEdge::left)) {
    const auto v = enclosing(runtime, index, true);
    if (!v) return {0, 0};
    const float m = runtime.tree.nodes[v->viewport].window_rect[0];
    const auto l = static_cast<float>(v->scrolled);
    const float room = *node.parent == v->viewport
                           ? kInfinity
                           : (p[2] - m - l - parent.insets[2]) - (e[2] - m - l);
    const float shift = std::max(std::min(l - (e[0] - m) + g, room), 0.0f);
    return {finite_or_zero(shift), 0};
  }
  const auto v = enclosing(runtime, index, false);
  if (!v) return {0, 0};
  const auto& vr = runtime.tree.nodes[v->viewport].window_rect;
  const float top = vr[1], bottom = vr[3];
  const auto l = static_cast<float>(v->scrolled);
  const bool own = *node.parent == v->viewport;
  const float u = own ? -kInfinity : p[1] - top - l + parent.insets[1];
  const float t = own ? kInfinity : p[3] - top - l - parent.insets[3];
  const float lower = e[3] - top - l;
  const float upper = e[1] - top - l;
  if (rare.sticky_to_bottom) g -= lower - upper;
  float shift;
  if (rare.sticky_edge == static_cast<uint8_t>(StickyEdge::top)) {
    const float room = t - lower;
    shift = std::max(std::isnan(room) ? g - upper : std::min(g - upper, room), 0.0f);
  } else {
    shift = std::min(std::max((bottom - top) - g - lower, u - upper), 0.0f);
  }
  return {0, finite_or_zero(shift)};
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

// The node's top and bottom in the window: its layout place less the
// offsets of the viewports around it, moved by its own sticking and by
// that of the nearest stuck ancestor.
std::array<float, 2> shown_span(const WindowRuntimeCore& runtime, uint32_t index) {
  const auto& r = runtime.tree.nodes[index].window_rect;
  double scrolled = 0;
  float shift = sticky_shift(runtime, index)[1];
  for (auto at = runtime.tree.nodes[index].parent; at; at = runtime.tree.nodes[*at].parent) {
    if (const auto s = runtime.scroll.viewports.find(runtime.tree.nodes[*at].node_id);
        s != runtime.scroll.viewports.end()) {
      scrolled += s->second.y;
    }
    if (shift == 0) shift = sticky_shift(runtime, *at)[1];
  }
  const float top = r[1] - static_cast<float>(scrolled) + shift;
  return {top, top + (r[3] - r[1])};
}

}  // namespace

StuckInset sticky_top_inset(const WindowRuntimeCore& runtime, uint32_t viewport, uint32_t target) {
  const auto& v = runtime.tree.nodes[viewport].window_rect;
  const float a = v[1], b = v[3] - v[1];
  // A target inside a stuck header moves with the header.
  std::optional<uint32_t> holder;
  for (std::optional<uint32_t> at = target; at && *at != viewport;
       at = runtime.tree.nodes[*at].parent) {
    if (!stuck_vertically(runtime, *at)) continue;
    const auto [top, bottom] = shown_span(runtime, target);
    if (top >= a - 0.5f && bottom <= a + b + 0.5f) return {false, bottom};
    holder = at;
    break;
  }
  float inset = 0;
  for (uint32_t k = 0; k < runtime.tree.nodes.size(); ++k) {
    if (k == holder || !runtime.tree.nodes[k].parent || runtime.tree.nodes[k].taken) continue;
    if (!stuck_vertically(runtime, k) || !(sticky_shift(runtime, k)[1] > 0)) continue;
    const auto around = enclosing(runtime, k, false);
    if (!around || around->viewport != viewport) continue;
    inset = std::max(inset, shown_span(runtime, k)[1] - a);
  }
  return {true, inset};
}

}  // namespace oskel
