#pragma once
// The fills and edges an element lays over its plain box: its gradient (a
// two-colour vertical gradient as one record, any other as one record per
// pair of neighbouring stops) and its stroke (a ring along the edge, moved
// out by the stroke's offset). Device pixels.

#include <optional>

#include "oskel-render/instance.h"
#include "oskel-runtime/text_paint.h"
#include "oskel/element_records.h"

namespace oskel {

struct BoxFillContext {
  Vec4 rect;                 // x, y, w, h
  Vec4 radii;                // a negative radius is a continuous corner
  float pixel_scale = 1;     // device pixels per point of the element
  float opacity = 1;         // the walk's accumulated opacity
  bool encode_srgb = false;  // the window's colour output flag
  ClipInput clip;
  // The opaque fill already painted under the whole box, if one is: a
  // top-to-bottom gradient is laid over it into opaque ends.
  std::optional<Vec4> backdrop;
};

void paint_gradient(PaintList& list, const Gradient& gradient, const BoxFillContext& box);

// `stroke.width` points wide, its outer edge `stroke.second` points outside
// the box (inside when negative).
void paint_stroke(PaintList& list, const Stroke& stroke, const BoxFillContext& box);

}  // namespace oskel
