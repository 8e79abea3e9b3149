#pragma once
// The path builder application code draws vector shapes with: subpaths of
// points, straight and quadratic segments (flattened), and the step that
// turns a path's closed-enough subpaths into a shape's filled polygons.

#include <vector>

#include "oskel/element_records.h"

namespace oskel {

struct Subpath {
  std::vector<Point> points;
  bool closed = false;
};

struct Path {
  std::vector<Subpath> subpaths;
};

// The subpath new points go to: the last one while it is open, else a new
// open one starting at the last point drawn (or at the origin).
Subpath& path_current_subpath(Path& path);

// Starts a subpath at `p`; a lone starting point is moved instead.
Path& path_move_to(Path& path, Point p);
Path& path_line_to(Path& path, Point p);

// A quadratic curve from the current point through `control` to `end`,
// flattened into ceil(0.5 sqrt((|c - p0| + |e - c|) / 0.1)) points (1 to
// 256), the end point last.
Path& path_quad_to(Path& path, Point control, Point end);

// Every subpath of at least three points as a filled polygon of `color`.
VectorShape& shape_add_fills(VectorShape& shape, const Path& path, const Color& color);

// The shape drawn up to `progress` (0 ... 1) of its strokes' length: strokes
// past the point are left out, the one it falls in is cut there, and a fill
// fades in over the last 8 units of stroke before it. NaN or 1 and more
// give the whole shape.
VectorShape build_shape_path(const VectorShape& shape, float progress);

}  // namespace oskel
