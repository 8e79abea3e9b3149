/*
 * Turns the points of a pen stroke into a filled shape. freehand_outline smooths the points, gives
 * each a radius from pressure or speed, tapers both ends and walks up one side and back down the
 * other, with a round cap at either end. smooth_closed_path rounds such a polygon into curves.
 */
#include "kiv-draw/freehand.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kiv::draw {

namespace {

constexpr float kSmoothing = 0.68f;
// Applied before the taper, so the tips can still become thinner than this.
constexpr float kMinRadius = 0.35f;
constexpr float kSpeedSmoothing = 0.35f;
constexpr float kThinning = 0.75f;
constexpr float kShortestDirection = 0.001f;

// Readings of 0.5 (what the pen tool records), ≤ 0 or NaN mean no pressure.
bool real_pressure(float p) {
  return p > 0 && p != 0.5f;
}

float distance(Vec2 a, Vec2 b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

}  // namespace

void stroke_taper(const std::vector<Vec2>& points, std::vector<float>& widths, float taper_length,
                  std::size_t end_count, std::size_t start, bool forward) {
  const std::size_t count = std::min(points.size(), widths.size());
  if (!(taper_length > 0) || start >= count) return;
  widths[start] *= 0.5f;
  const std::size_t end = std::min(end_count, count);
  float t = 0;
  std::size_t i = start;
  while (forward ? i + 1 < end : i > 0) {
    const std::size_t next = forward ? i + 1 : i - 1;
    t += distance(points[i], points[next]);
    if (t >= taper_length) break;
    // The factor rises from a half at the tip to 1 at taper_length: with length 8, a point 4 along
    // keeps three quarters. On a short stroke the tapers from both ends multiply.
    widths[next] *= 0.5f + 0.5f * t / taper_length;
    i = next;
  }
}

std::vector<Vec2> dot_polygon(Vec2 centre, float radius) {
  std::vector<Vec2> out;
  out.reserve(12);
  for (int k = 0; k < 12; ++k) {
    const double a = std::numbers::pi * k / 6;
    out.push_back({centre.x + radius * float(std::cos(a)), centre.y + radius * float(std::sin(a))});
  }
  return out;
}

void append_round_cap(std::vector<Vec2>& polygon, Vec2 centre, Vec2 from, Vec2 to) {
  const float r = distance(centre, to);
  const float a0 = std::atan2(to.y - centre.y, to.x - centre.x);
  float a1 = std::atan2(from.y - centre.y, from.x - centre.x);
  while (a1 < a0) a1 += 2 * std::numbers::pi_v<float>;
  const float sweep = a1 - a0;
  // Steps are at most half a radian: a half circle has a sweep of 3.14 and gets 7. The angle falls
  // from `from` to `to`, which makes the caps bulge away from the stroke; `from` is left out,
  // being in the polygon already.
  const int k = std::max(int(std::ceil(2 * sweep)), 2);
  for (int j = k - 1; j >= 1; --j) {
    const float a = a0 + sweep * float(j) / float(k);
    polygon.push_back({centre.x + r * std::cos(a), centre.y + r * std::sin(a)});
  }
  polygon.push_back(to);
}

std::vector<Vec2> freehand_outline(const std::vector<StrokePoint>& points, float width) {
  const std::size_t n = points.size();
  if (n < 2) return {};
  std::vector<Vec2> s(n);
  s[0] = {points[0].x, points[0].y};
  for (std::size_t i = 1; i < n; ++i) {
    s[i] = {s[i - 1].x + kSmoothing * (points[i].x - s[i - 1].x),
            s[i - 1].y + kSmoothing * (points[i].y - s[i - 1].y)};
  }

  const float h = width / 2;
  std::vector<float> r(n);
  const float f0 = real_pressure(points[0].pressure) ? 0.45f + 0.55f * points[0].pressure : 1.0f;
  r[0] = std::max(h * f0, kMinRadius);
  float v = 0;
  for (std::size_t i = 1; i < n; ++i) {
    float q = points[i].pressure;
    if (!real_pressure(q)) {
      const float d = distance(s[i - 1], s[i]);
      // Faster means thinner, with full speed at 1.8 widths per point. For width 10 and a first
      // step of 18, v becomes 0.35, q 0.7375 and the radius about 4.28 instead of 5.
      v += (std::min(d / (1.8f * width), 1.0f) - v) * kSpeedSmoothing;
      q = 1 - kThinning * v;
    }
    r[i] = std::max(h * (0.45f + 0.55f * q), kMinRadius);
  }

  stroke_taper(s, r, 2 * width, n, 0, true);
  stroke_taper(s, r, 2 * width, n, n - 1, false);

  std::vector<Vec2> a, b;
  a.reserve(n);
  b.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 prev = s[i == 0 ? 0 : i - 1], next = s[std::min(i + 1, n - 1)];
    Vec2 d{next.x - prev.x, next.y - prev.y};
    const float len = std::hypot(d.x, d.y);
    if (len < kShortestDirection) {
      // A point without a clear direction is skipped on both sides, so a and b stay equally long.
      // The first point is kept with a made-up direction, so that a.back() and b.back() exist.
      if (!a.empty()) continue;
      d = {1, 0};
    } else {
      d = {d.x / len, d.y / len};
    }
    a.push_back({s[i].x + r[i] * -d.y, s[i].y + r[i] * d.x});
    b.push_back({s[i].x + r[i] * d.y, s[i].y + r[i] * -d.x});
  }

  std::vector<Vec2> polygon(a);
  append_round_cap(polygon, s[n - 1], a.back(), b.back());
  polygon.insert(polygon.end(), b.rbegin(), b.rend());
  append_round_cap(polygon, s[0], b.front(), a.front());
  return polygon;
}

Path smooth_closed_path(const std::vector<Vec2>& points) {
  Path path;
  const std::size_t m = points.size();
  if (m == 0) return path;
  path.move_to(points[0]);
  if (m == 1) return path;
  // Polygon points serve as control points and the midpoints between them as curve ends, so
  // neighbouring curves meet without a corner. With two points no curve is drawn, only the line.
  for (std::size_t i = 2; i < m; ++i) {
    const Vec2 c = points[i - 1];
    path.quad_to(c, {(c.x + points[i].x) / 2, (c.y + points[i].y) / 2});
  }
  path.line_to(points[m - 1]);
  path.close();
  return path;
}

}  // namespace kiv::draw
