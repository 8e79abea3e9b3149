/*
 * Builds paths from points and cuts shapes down to a partly drawn state. The path functions append
 * to the last subpath while it is open and return the path for chaining; curves are flattened at
 * once, so a subpath holds nothing but points. shape_add_fills copies those points into a shape's
 * items. build_shape_path leaves its input alone and returns a new shape, measuring all strokes
 * first and then walking the items against that length.
 */
#include "paint/shape_path.h"

#include <algorithm>
#include <cmath>

namespace oskel {
namespace {

// After a closed subpath this is its last stored point, not the point it started from.
Point current_point(const Path& path) {
  if (path.subpaths.empty() || path.subpaths.back().points.empty()) return {0, 0};
  return path.subpaths.back().points.back();
}

float span_length(Point a, Point b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace

// The reference points into the vector of subpaths, so adding another subpath can invalidate it.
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
  const float length = span_length(p0, c) + span_length(c, e);
  // A control polygon 40 units long gives ceil(0.5 * sqrt(400)) = 10 points. A zero or non-finite
  // length ends up as one point, a straight line to the end.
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
    if (sub.points.size() >= 3) shape.items.emplace_back(FilledPath{sub.points, color});
  }
  return shape;
}

namespace {

float stroke_length(const StrokedPath& s) {
  if (s.points.size() < 2) return 0;
  float length = 0;
  for (size_t i = 1; i < s.points.size(); ++i) length += span_length(s.points[i - 1], s.points[i]);
  // A closed pair of points counts one way only, without the way back.
  if (s.closed && s.points.size() > 2) length += span_length(s.points.back(), s.points.front());
  return length;
}

// The first `length` units of `s`, open.
StrokedPath cut_stroke(const StrokedPath& s, float length) {
  // Needs at least one point; build_shape_path calls this only for a stroke of positive length,
  // which has two or more.
  std::vector<Point> points = s.points;
  if (s.closed) points.push_back(s.points.front());
  StrokedPath cut{{points.front()}, s.color, s.width, false, s.round_caps};
  float left = length;
  for (size_t i = 1; i < points.size(); ++i) {
    const Point& a = points[i - 1];
    const Point& b = points[i];
    const float d = span_length(a, b);
    if (d < left) {
      cut.points.push_back(b);
      left -= d;
      continue;
    }
    // Cutting (0,0), (10,0), (10,10) at 14 keeps the first two points, leaves 4 of the next 10
    // units, so t = 0.4, and ends at (10,4).
    const float t = d > 0 ? left / d : 0;
    cut.points.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    break;
  }
  return cut;
}

}  // namespace

VectorShape build_shape_path(const VectorShape& shape, float progress) {
  // NaN has to be caught here, before it reaches the comparisons below.
  if (std::isnan(progress) || progress >= 1) return shape;
  progress = std::max(progress, 0.0f);
  float total = 0;
  for (const ShapeItem& item : shape.items) {
    if (const auto* s = std::get_if<StrokedPath>(&item)) total += stroke_length(*s);
  }
  const float target = progress * total;
  VectorShape out;
  std::copy(std::begin(shape.frame), std::end(shape.frame), std::begin(out.frame));
  out.sizing = shape.sizing;
  float drawn = 0;  // the stroke length before the item
  for (const ShapeItem& item : shape.items) {
    if (const auto* fill = std::get_if<FilledPath>(&item)) {
      // A fill fades in while the drawing covers the last 8 units before it.
      float shown = 1;
      // Without any stroke length, progress itself is the fade. A fill ahead of all stroke length
      // in a shape that has some shows in full from the start.
      if (total <= 0) {
        shown = progress;
      } else if (drawn > 0) {
        // With 30 units drawn before the fill, it fades in from 22 to 30, so a target of 26 gives
        // 0.5. After less than 8 units the fade spans just those.
        const float lead = std::min(drawn, 8.0f);
        shown = std::clamp((target - (drawn - lead)) / lead, 0.0f, 1.0f);
      }
      if (shown > 0) {
        FilledPath faded = *fill;
        faded.color.a *= shown;
        out.items.emplace_back(std::move(faded));
      }
      continue;
    }
    const auto& stroke = std::get<StrokedPath>(item);
    const float end = drawn + stroke_length(stroke);
    if (target >= end) {
      out.items.emplace_back(stroke);
    } else if (target > drawn) {
      StrokedPath cut = cut_stroke(stroke, target - drawn);
      if (cut.points.size() >= 2) out.items.emplace_back(std::move(cut));
    }
    drawn = end;
  }
  return out;
}

}  // namespace oskel
