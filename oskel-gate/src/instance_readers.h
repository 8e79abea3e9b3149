#pragma once
// What the raster reads of renderer records that `Instance` has no reader
// for: the fields each kind packs its geometry and colours into.

#include <array>

#include "oskel-render/instance.h"

namespace oskel::gate_fields {

// A shadow's window: a hole it leaves (width > 0) or, as a band of a split
// shadow, the part it keeps (width negated); all zero for neither.
inline const Vec4& shadow_window(const Instance& shadow) {
  return shadow.uv;
}
// The bottom colour of a vertical gradient or of a dashed border's dashes.
inline const Vec4& gradient_bottom(const Instance& record) {
  return record.kind() == InstanceKind::dashed_border ? record.border : record.uv;
}
// Stroke segment: its two ends (x0, y0, x1, y1) and half its width.
inline const Vec4& segment_ends(const Instance& segment) {
  return segment.radii;
}
inline float half_width(const Instance& segment) {
  return segment.params.x;
}
// Triangle: its corners a, b and c.
inline std::array<float, 6> triangle_corners(const Instance& triangle) {
  return {triangle.radii.x, triangle.radii.y, triangle.radii.z,
          triangle.radii.w, triangle.uv.x,    triangle.uv.y};
}
// Stop gradient: the segment's two stop positions (2 added marks an open
// end) and their colours.
inline float stop_from(const Instance& stop) {
  return stop.params.x;
}
inline float stop_to(const Instance& stop) {
  return stop.params.w;
}
inline const Vec4& stop_from_color(const Instance& stop) {
  return stop.fill;
}
inline const Vec4& stop_to_color(const Instance& stop) {
  return stop.border;
}
// Glyph: its atlas texel (x, y) and, once scaled, the size it came from.
inline const Vec4& glyph_texels(const Instance& glyph) {
  return glyph.uv;
}
// The atlas page as the record carries it, bit for bit.
inline float glyph_page_field(const Instance& glyph) {
  return glyph.params.z;
}

}  // namespace oskel::gate_fields
