#include "paint/box_fills.h"

#include <cmath>
#include <numbers>

#include "oskel-runtime/paint_color.h"
#include "paint/paint_builders.h"

namespace oskel {
namespace {

void place(Instance& record, const BoxFillContext& box) {
  record.clip = box.clip.clip;
  record.fade = box.clip.words();
}

Vec4 stop_fill(const GradientStop& stop, const BoxFillContext& box) {
  return gradient_stop_colour(linear_color(stop.color), box.opacity, box.encode_srgb, std::nullopt);
}

Vec4 end_fill(const GradientStop& stop, const BoxFillContext& box) {
  return gradient_stop_colour(linear_color(stop.color), box.opacity, box.encode_srgb, box.backdrop);
}

// A top-to-bottom or bottom-to-top angle, within a hair.
std::optional<bool> vertical_downwards(float angle) {
  const float turn = 2 * std::numbers::pi_v<float>;
  const float a = std::fmod(std::fmod(angle, turn) + turn, turn);
  constexpr float kHair = 1e-5f;
  if (std::fabs(a - std::numbers::pi_v<float>) < kHair) return true;
  if (a < kHair || turn - a < kHair) return false;
  return std::nullopt;
}

// The shader's geometry words: a radial gradient's centre and radii in
// pixels from the box's corner, or a linear one's direction scaled so that
// its stops span the box along that direction.
std::optional<Vec4> stop_geometry(const Gradient& g, const BoxFillContext& box) {
  if (g.kind == kGradientRadial) {
    const float s = box.pixel_scale;
    const float rx = g.geometry[2] * s, ry = g.geometry[3] * s;
    if (!(rx > 0 && ry > 0) || !std::isfinite(g.geometry[0]) || !std::isfinite(g.geometry[1]))
      return std::nullopt;
    return Vec4{g.geometry[0] * s, g.geometry[1] * s, rx, ry};
  }
  const float angle = g.kind == kGradientVertical ? std::numbers::pi_v<float> : g.geometry[0];
  if (!std::isfinite(angle)) return std::nullopt;
  const float dx = std::sin(angle), dy = -std::cos(angle);
  const float length = std::fabs(box.rect.z * dx) + std::fabs(box.rect.w * dy);
  if (!(length > 0)) return std::nullopt;
  return Vec4{dx / length, dy / length, 0, 0};
}

}  // namespace

void paint_gradient(PaintList& list, const Gradient& g, const BoxFillContext& box) {
  const size_t n = std::min<size_t>(g.stop_count, Gradient::kMaxStops);
  if (n < 2 || g.kind > kGradientRadial) return;
  if (!(box.rect.z > 0 && box.rect.w > 0)) return;
  bool visible = false;
  for (size_t i = 0; i < n; ++i) visible = visible || g.stops[i].color.a > 0;
  if (!visible || !(box.opacity > 0)) return;

  // Two stops at the box's top and bottom edges are one plain record.
  if (n == 2 && g.stops[0].offset == 0 && g.stops[1].offset == 1 && g.kind != kGradientRadial) {
    const std::optional<bool> down =
        g.kind == kGradientVertical ? std::optional<bool>{true} : vertical_downwards(g.geometry[0]);
    if (down) {
      const Vec4 first = end_fill(g.stops[0], box), last = end_fill(g.stops[1], box);
      Instance record = Instance::vertical_gradient(box.rect, box.radii, *down ? first : last,
                                                    *down ? last : first);
      place(record, box);
      list.instances.push_back(record);
      return;
    }
  }
  const std::optional<Vec4> geometry = stop_geometry(g, box);
  if (!geometry) return;
  // One record per pair of neighbouring stops; an inner boundary is shared
  // (open), the outer ends carry their colour on to the edge.
  constexpr float kOpen = 2;
  for (size_t i = 0; i + 1 < n; ++i) {
    const GradientStop& a = g.stops[i];
    const GradientStop& b = g.stops[i + 1];
    if (!(a.color.a > 0) && !(b.color.a > 0)) continue;
    const float t0 = a.offset + (i > 0 ? kOpen : 0);
    const float t1 = b.offset + (i + 2 < n ? kOpen : 0);
    Instance record = Instance::stop_gradient(box.rect, box.radii, stop_fill(a, box), t0,
                                              stop_fill(b, box), t1, *geometry);
    place(record, box);
    list.instances.push_back(record);
  }
}

void paint_stroke(PaintList& list, const Stroke& stroke, const BoxFillContext& box) {
  const float width = stroke.width * box.pixel_scale;
  const float out = std::isfinite(stroke.second) ? stroke.second * box.pixel_scale : 0;
  if (!(width > 0)) return;
  const Vec4 colour = premultiplied_fill(linear_color(stroke.color), box.encode_srgb, box.opacity);
  if (!(colour.w > 0)) return;
  const Vec4 rect{box.rect.x - out, box.rect.y - out, box.rect.z + 2 * out, box.rect.w + 2 * out};
  if (!(rect.z > 0 && rect.w > 0)) return;
  // Corners keep their centres: each radius grows (or shrinks) with the
  // offset; a continuous corner stays continuous.
  const auto grow = [out](float r) {
    return r < 0 ? -std::max(-r + out, 0.0f) : std::max(r + out, 0.0f);
  };
  const Vec4 radii{grow(box.radii.x), grow(box.radii.y), grow(box.radii.z), grow(box.radii.w)};
  Instance record = Instance::rounded_rect(rect, radii, Vec4{}, colour,
                                           std::min(width, std::min(rect.z, rect.w) / 2));
  place(record, box);
  push_ring_banded(list, record);
}

}  // namespace oskel
