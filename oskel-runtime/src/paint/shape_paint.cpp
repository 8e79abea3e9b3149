/*
 * Turns vector shapes into GPU records appended to a paint list. paint_vector_shape hands each
 * item in turn to the fill or the stroke painter, so records keep the order of the items. Both
 * painters drop nearly invisible colours, map points from shape units to pixels and attach the
 * clip. Polygons are cut into triangles before that mapping, so the placement has no influence on
 * the cut.
 */
#include "paint/shape_paint.h"

#include <algorithm>
#include <cmath>

#include "oskel-runtime/paint_color.h"
#include "oskel-runtime/text_paint.h"

namespace oskel {
namespace {

constexpr float kMinAlpha = 0.0005f;

// Indices wrap at n: with n = 4, points 3 and 0 are neighbours, 1 and 3 are not.
bool neighbours(uint32_t a, uint32_t b, size_t n) {
  return (a + 1) % n == b || (b + 1) % n == a;
}

// The cross product of b - a and q - a: its sign tells on which side of the line through a and b
// the point q lies, and zero means on the line.
float edge(const Point& q, const Point& a, const Point& b) {
  return (q.y - a.y) * (b.x - a.x) - (q.x - a.x) * (b.y - a.y);
}

Instance clipped(Instance r, const ShapePlacement& at) {
  r.clip = at.clip;
  // The clip rectangle is also the rectangle the edge fades refer to.
  r.fade = ClipInput{at.clip, at.fade, at.clip, at.corners}.words();
  return r;
}

std::optional<Vec4> item_fill(const Color& c, const ShapePlacement& at) {
  if (!(c.a * at.opacity > kMinAlpha)) return std::nullopt;
  return premultiplied_fill(c, at.encode_srgb, at.opacity);
}

Point place(const Point& p, const ShapePlacement& at) {
  return {p.x * at.scale[0] + at.offset[0], p.y * at.scale[1] + at.offset[1]};
}

}  // namespace

std::vector<ShapeTriangle> triangulate_polygon(std::span<const Point> pts) {
  std::vector<ShapeTriangle> out;
  const size_t n = pts.size();
  if (n < 3) return out;
  float area = 0;
  for (size_t i = 0; i < n; ++i) {
    const Point& a = pts[i];
    const Point& b = pts[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  // The sum is twice the signed area. Only its sign is used, so that the tests below work for
  // either winding order.
  const bool ccw = area > 0;
  const auto add = [&](uint32_t a, uint32_t b, uint32_t c) {
    // In a convex four-point polygon the ear (3, 0, 1) gets flags 3: 3-0 and 0-1 are outline
    // edges, the diagonal 1-3 is not.
    const uint32_t flags = (neighbours(a, b, n) ? 1u : 0u) | (neighbours(b, c, n) ? 2u : 0u) |
                           (neighbours(c, a, n) ? 4u : 0u);
    out.push_back({{a, b, c}, flags});
  };
  std::vector<uint32_t> v(n);
  for (uint32_t i = 0; i < n; ++i) v[i] = i;
  size_t r = 0, misses = 0;
  while (v.size() > 3) {
    const size_t k = v.size();
    const uint32_t ip = v[(r + k - 1) % k], ic = v[r % k], in = v[(r + 1) % k];
    const Point &p = pts[ip], &c = pts[ic], &x = pts[in];
    const float cross = (x.y - p.y) * (c.x - p.x) - (x.x - p.x) * (c.y - p.y);
    bool ear = ccw ? cross > 0 : cross < 0;
    // An ear may hold no other remaining vertex. One exactly on its border counts as inside and
    // blocks it.
    for (size_t j = 0; ear && j < k; ++j) {
      const uint32_t q = v[j];
      if (q == ip || q == ic || q == in) continue;
      const float e0 = edge(pts[q], p, c), e1 = edge(pts[q], c, x), e2 = edge(pts[q], x, p);
      const bool inside = ccw ? (e0 >= 0 && e1 >= 0 && e2 >= 0) : (e0 <= 0 && e1 <= 0 && e2 <= 0);
      if (inside) ear = false;
    }
    if (ear) {
      add(ip, ic, in);
      v.erase(v.begin() + static_cast<ptrdiff_t>(r % k));
      misses = 0;
      // r now points at the vertex after the removed one, or wraps to 0 when the last was removed.
      r %= v.size();
      continue;
    }
    if (misses >= k && cross == 0) {
      // A collinear vertex after a whole round without progress.
      v.erase(v.begin() + static_cast<ptrdiff_t>(r % k));
      misses = 0;
      r %= v.size();
      continue;
    }
    // Bounds the loop, since misses restarts only when a vertex is removed: with 5 vertices left,
    // the 11th failed try in a row ends in a fan of 3 triangles.
    if (++misses > 2 * k) {
      for (size_t i = 2; i < k; ++i) add(v[0], v[i - 1], v[i]);
      return out;
    }
    r = (r + 1) % k;
  }
  add(v[0], v[1], v[2]);
  return out;
}

void paint_shape_fill(PaintList& list, std::span<const Point> points, const Color& color,
                      const ShapePlacement& at) {
  if (points.size() < 3) return;
  const std::optional<Vec4> fill = item_fill(color, at);
  if (!fill) return;
  for (const ShapeTriangle& t : triangulate_polygon(points)) {
    const Point a = place(points[t.vertices[0]], at);
    const Point b = place(points[t.vertices[1]], at);
    const Point c = place(points[t.vertices[2]], at);
    const float x0 = std::min({a.x, b.x, c.x}), y0 = std::min({a.y, b.y, c.y});
    const float x1 = std::max({a.x, b.x, c.x}), y1 = std::max({a.y, b.y, c.y});
    list.instances.push_back(clipped(Instance::triangle({x0, y0, x1 - x0, y1 - y0}, a.x, a.y, b.x,
                                                        b.y, c.x, c.y, *fill, t.outline_edges),
                                     at));
  }
}

void paint_shape_stroke(PaintList& list, std::span<const Point> points, const Color& color,
                        float width, bool closed, bool round_caps, const ShapePlacement& at) {
  const size_t n = points.size();
  // An open stroke needs two points; a closed one of a single point gives one segment from that
  // point to itself.
  if (closed ? n == 0 : n < 2) return;
  const std::optional<Vec4> fill = item_fill(color, at);
  if (!fill) return;
  const float hw = width * at.width_scale * 0.5f;
  // Room around the segment for half the width, at least half a pixel, plus one pixel: 3 for a
  // stroke 4 pixels wide, 1.5 for a hairline.
  const float pad = std::max(hw, 0.5f) + 1;
  const size_t segments = closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    const Point a = place(points[i], at);
    const Point b = place(points[(i + 1) % n], at);
    const Vec4 bounds{std::min(a.x, b.x) - pad, std::min(a.y, b.y) - pad,
                      std::abs(b.x - a.x) + 2 * pad, std::abs(b.y - a.y) + 2 * pad};
    list.instances.push_back(
        clipped(Instance::stroke_segment(bounds, a.x, a.y, b.x, b.y, *fill, hw, round_caps), at));
  }
}

void paint_vector_shape(PaintList& list, const VectorShape& shape, const ShapePlacement& at) {
  for (const ShapeItem& item : shape.items) {
    if (const auto* fill = std::get_if<FilledPath>(&item)) {
      paint_shape_fill(list, fill->points, linear_color(fill->color), at);
      continue;
    }
    const auto& s = std::get<StrokedPath>(item);
    paint_shape_stroke(list, s.points, linear_color(s.color), s.width, s.closed, s.round_caps, at);
  }
}

ShapePlacement shape_content_placement(const VectorShape& shape, const Vec4& box, float scale) {
  ShapePlacement at;
  const float w = shape.frame[2], h = shape.frame[3];
  if (!(w > 0) || !(h > 0)) {
    at.offset = {box.x, box.y};
    at.scale = {scale, scale};
    at.width_scale = scale;
    return at;
  }
  if (shape.sizing == ShapeSizing::stretch) {
    at.scale = {box.z / w, box.w / h};
    // A stroke has one width, so the smaller axis scale sets it: a 24 by 24 frame in a 48 by 96
    // box scales by 2 and 4, its stroke widths by 2.
    at.width_scale = std::min(at.scale[0], at.scale[1]);
    at.offset = {box.x - shape.frame[0] * at.scale[0], box.y - shape.frame[1] * at.scale[1]};
    return at;
  }
  // At its own size, centred in the box.
  at.scale = {scale, scale};
  at.width_scale = scale;
  // Subtracting the scaled frame origin centres the frame, not the shape's zero point.
  at.offset = {box.x + (box.z - w * scale) / 2 - shape.frame[0] * scale,
               box.y + (box.w - h * scale) / 2 - shape.frame[1] * scale};
  return at;
}

}  // namespace oskel
