#pragma once
// Vector shapes as GPU records: fills become filled triangles (ear-clipped,
// with the polygon's own edges flagged for antialiasing) and strokes one
// segment record per segment. Shapes are small, so every frame
// re-triangulates.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "oskel-render/instance.h"
#include "oskel/element_records.h"

namespace oskel {

struct ShapeTriangle {
  std::array<uint32_t, 3> vertices{};
  uint32_t outline_edges = 0;  // bit 0: v0-v1, 1: v1-v2, 2: v2-v0 lie on the polygon's outline
};

// Ear clipping of a simple polygon (implicitly closed); a polygon that
// yields no ear ends as a fan, so n points always give n - 2 triangles.
std::vector<ShapeTriangle> triangulate_polygon(std::span<const Point> points);

// Where shape units land: p' = (x sx + offset x, y sy + offset y), pixels.
struct ShapePlacement {
  std::array<float, 2> offset{};
  std::array<float, 2> scale{1, 1};
  float width_scale = 1;  // stroke widths to pixels
  float opacity = 1;
  bool encode_srgb = false;
  Vec4 clip = kUnboundedClip;   // left, top, right, bottom
  std::array<float, 4> fade{};  // left, top, right, bottom
  uint32_t corners = 0;         // a rounded clip's corners (ClipInput::corners)
};

// One polygon as kind-6 records; nothing under three points or when its
// colour (linear, straight alpha) times the opacity is 0.0005 or less.
void paint_shape_fill(PaintList& list, std::span<const Point> points, const Color& color,
                      const ShapePlacement& at);

// One stroke as kind-5 records, one per segment (a closed stroke also joins
// its last point to its first).
void paint_shape_stroke(PaintList& list, std::span<const Point> points, const Color& color,
                        float width, bool closed, bool round_caps, const ShapePlacement& at);

// Every fill and stroke of the shape, in order. Item colours are element
// colours (sRGB, straight alpha), decoded here like every other.
void paint_vector_shape(PaintList& list, const VectorShape& shape, const ShapePlacement& at);

// Where an element's shape content lands in its box (x, y, width, height,
// pixels) at `scale` pixels per point: the shape's frame (x, y, width,
// height in shape units, which are points) centred in the box, or stretched
// over it for a stretched shape; without a frame, from the box's corner.
ShapePlacement shape_content_placement(const VectorShape& shape, const Vec4& box, float scale);

}  // namespace oskel
