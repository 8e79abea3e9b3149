#include "paint/box_shadow.h"

#include <algorithm>
#include <cmath>

#include "oskel-runtime/paint_color.h"
#include "paint/paint_builders.h"

namespace oskel {
namespace {

// A shadow's corners grow from the box's corner sizes: a continuous corner
// (a negative radius) counts by its size, so its shadow stays rounded.
float grown(float r, float f) {
  const float size = std::fabs(r);
  return size > 0 ? std::max(size + f, 0.0f) : 0.0f;
}

float sigma_of(const BoxShadow& shadow, const ShadowContext& c) {
  return std::max(shadow.blur * c.blur_scale * 0.5f, 0.5f);
}

}  // namespace

void push_box_shadow(PaintList& list, const BoxShadow& shadow, const ShadowContext& c) {
  const float f = shadow.spread * c.geometry_scale;
  const Vec4 radii{grown(c.radii.x, f), grown(c.radii.y, f), grown(c.radii.z, f),
                   grown(c.radii.w, f)};
  const Vec4 colour = premultiplied_fill(linear_color(shadow.color), c.encode_srgb, c.opacity);
  const float dx = shadow.x * c.geometry_scale, dy = shadow.y * c.geometry_scale;
  const Vec4 rect{c.box.x + dx - f, c.box.y + dy - f, c.box.z + 2 * f, c.box.w + 2 * f};
  const bool no_offset = shadow.x == 0 && shadow.y == 0;
  Instance record;
  if (!(shadow.blur > 0) && (no_offset || !c.hole_radius)) {
    if (no_offset && !(f > 0)) return;
    // Without an offset only the ring the spread adds outside the box shows.
    record = no_offset ? Instance::rounded_rect(rect, radii, {}, colour, f)
                       : Instance::rounded_rect(rect, radii, colour);
  } else {
    // A hard shadow with a hole is a shadow of the least blur.
    const float sigma = shadow.blur > 0 ? sigma_of(shadow, c) : 0.5f;
    record = Instance::shadow(rect, 0, colour, sigma);
    record.radii = radii;
    if (c.hole_radius) {
      record.radii.w = *c.hole_radius;
      record.uv = {c.box.x - rect.x, c.box.y - rect.y, c.box.z, c.box.w};
    }
  }
  record.clip = c.clip.clip;
  record.fade = c.clip.words();
  if (c.band && record.kind() == InstanceKind::shadow) {
    push_shadow_banded(list, record, c.box, c.radii);
    return;
  }
  list.instances.push_back(record);
}

void push_inset_shadow(PaintList& list, const BoxShadow& shadow, const ShadowContext& c) {
  const Vec4 colour = premultiplied_fill(linear_color(shadow.color), c.encode_srgb, c.opacity);
  Instance record = Instance::inset_shadow(c.box, c.radii, colour, shadow.spread * c.geometry_scale,
                                           sigma_of(shadow, c), shadow.x * c.geometry_scale,
                                           shadow.y * c.geometry_scale);
  record.clip = c.clip.clip;
  record.fade = c.clip.words();
  list.instances.push_back(record);
}

}  // namespace oskel
