#pragma once
// Box shadows as paint records: a hard shadow is a rounded rectangle (or,
// without an offset, the ring its spread adds around the box); a blurred one
// is an analytic Gaussian shadow. Inset shadows are drawn inside the box.

#include <optional>

#include "oskel-render/instance.h"
#include "oskel-runtime/text_paint.h"
#include "oskel/element_records.h"

namespace oskel {

// What a box hands its shadows: its rectangle and radii in device pixels.
struct ShadowContext {
  Vec4 box;                  // x, y, w, h
  Vec4 radii;                // tl, tr, br, bl
  float geometry_scale = 1;  // multiplies offset and spread (points to pixels)
  float blur_scale = 1;
  float opacity = 1;
  bool encode_srgb = false;
  ClipInput clip;
  bool band = false;  // the box covers its interior: a big blur may leave it out
  // A see-through box (frosted glass): its shadow leaves the box's inside
  // clear, its corners rounded by this radius (device pixels).
  std::optional<float> hole_radius;
};

// `shadow` in points; its colour is an element colour (sRGB). 0 or 1 records.
void push_box_shadow(PaintList& list, const BoxShadow& shadow, const ShadowContext& context);
void push_inset_shadow(PaintList& list, const BoxShadow& shadow, const ShadowContext& context);

}  // namespace oskel
