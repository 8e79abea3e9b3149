/*
 * Decides which nodes take part in pointer input and where they can be hit. node_handler_bits
 * packs the handlers that are set into a mask, and node_is_interactive accepts a node with a
 * nonzero mask or another reason to take the pointer. hit_rect separately turns a rectangle and
 * clip in device pixels into a clipped area in points.
 */
#include "oskel-runtime/hit_regions.h"

#include <algorithm>
#include <cmath>

namespace oskel {

uint64_t node_handler_bits(const RetainedNode& node) {
  if (!node.props) return 0;
  const ElementProps& p = *node.props;
  const auto bit = [](bool on, HandlerBit b) { return on ? static_cast<uint64_t>(b) : 0; };
  return bit(bool(p.on_press), HandlerBit::press) |
         bit(bool(p.on_double_press), HandlerBit::double_press) |
         bit(bool(p.on_secondary_press), HandlerBit::secondary_press) |
         bit(bool(p.on_hover), HandlerBit::hover) |
         bit(bool(p.on_hover_change), HandlerBit::hover_change) |
         bit(bool(p.on_pointer_move), HandlerBit::pointer_move) |
         bit(bool(p.on_drag), HandlerBit::drag) |
         bit(bool(p.on_drag_start), HandlerBit::drag_start) |
         bit(bool(p.on_drag_end), HandlerBit::drag_end);
}

bool node_is_control(const RetainedNode& node) {
  return node.kind == "button" || node.kind == "textbox";
}

bool node_is_interactive(const RetainedNode& node) {
  if (node_handler_bits(node) != 0) return true;
  if (node.props && (node.props->drag_out || node.props->canvas || node.props->window_move_area))
    return true;
  if (node_is_control(node)) return true;
  if (node.text && node.text->selectable) return true;
  // A modal element's own area belongs to it: a press there stays inside.
  if (node.props && node.props->modal()) return true;
  return node.callbacks && node.callbacks->focus_flags.focusable;
}

// The rect holds a position and size, the clip two corners. At device scale 2 and node scale 1,
// rect {20, 40, 200, 100} spans 10 to 110 by 20 to 70; clip {0, 0, 180, 400} cuts the right edge
// to 90.
std::optional<std::array<float, 4>> hit_rect(const Vec4& rect, const Vec4& clip, float device_scale,
                                             float node_scale, std::array<float, 2> pivot) {
  const float s = device_scale > 0 ? device_scale : 1;
  float x0 = rect.x / s, y0 = rect.y / s;
  float x1 = (rect.x + rect.z) / s, y1 = (rect.y + rect.w) / s;
  // Scales about the pivot, given as a fraction of the box: 10 to 110 at scale 0.5 and pivot 0.5
  // becomes 35 to 85.
  if (std::abs(node_scale - 1) > 1e-5f) {
    const float px = x0 + (x1 - x0) * pivot[0];
    const float py = y0 + (y1 - y0) * pivot[1];
    x0 = px + (x0 - px) * node_scale;
    x1 = px + (x1 - px) * node_scale;
    y0 = py + (y0 - py) * node_scale;
    y1 = py + (y1 - py) * node_scale;
  }
  x0 = std::max(x0, clip.x / s);
  y0 = std::max(y0, clip.y / s);
  x1 = std::min(x1, clip.z / s);
  y1 = std::min(y1, clip.w / s);
  // Negated so that NaN edges give no area, just as empty ones do.
  if (!(x0 < x1 && y0 < y1)) return std::nullopt;
  return std::array<float, 4>{x0, y0, x1, y1};
}

}  // namespace oskel
