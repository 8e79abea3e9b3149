#include "paint/shape_path.h"

#include <algorithm>
#include <cmath>

namespace oskel {
namespace {

Point current_point(const Path& path) {
  if (path.subpaths.empty() || path.subpaths.back().points.empty()) return {0, 0};
  return path.subpaths.back().points.back();
}

float distance(Point a, Point b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace

Subpath& path_current_subpath(Path& path) {
  if (!path.subpaths.empty() && !path.subpaths.back().closed) return path.subpaths.back();
  const Point start = current_point(path);
  path.subpaths.push_back({{start}, false});
  return path.subpaths.back();
}

Path& path_move_to(Path& path, Point p) {
  if (!path.subpaths.empty() && !path.subpaths.back().closed &&
      path.subpaths.back().points.size() == 1) {
    path.subpaths.back().points[0] = p;
  } else {
    path.subpaths.push_back({{p}, false});
  }
  return path;
}

Path& path_line_to(Path& path, Point p) {
  path_current_subpath(path).points.push_back(p);
  return path;
}

Path& path_quad_to(Path& path, Point c, Point e) {
  const Point p0 = current_point(path);
  const float length = distance(p0, c) + distance(c, e);
  const float steps = std::ceil(0.5f * std::sqrt(length / 0.1f));
  const int n = static_cast<int>(std::clamp(std::isfinite(steps) ? steps : 1.0f, 1.0f, 256.0f));
  Subpath& sub = path_current_subpath(path);
  for (int j = 1; j <= n; ++j) {
    const float t = j == n ? 1.0f : float(j) / float(n);
    const float u = 1 - t;
    sub.points.push_back({u * u * p0.x + 2 * u * t * c.x + t * t * e.x,
                          u * u * p0.y + 2 * u * t * c.y + t * t * e.y});
  }
  sub.points.back() = e;
  return path;
}

VectorShape& shape_add_fills(VectorShape& shape, const Path& path, const Color& color) {
  for (const Subpath& sub : path.subpaths) {
    if (sub.points.size() >= 3) shape.paths.push_back({sub.points, color});
  }
  return shape;
}

}  // namespace oskel
