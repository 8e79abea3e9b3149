/*
 * Works on path segments with doubles: flattens curves into lines, reverses contours and cuts
 * cubics where they turn along an axis. Both flatteners halve a curve until its second differences
 * are small, and append to an outline that must already stand at the curve's start. Fused
 * multiply-adds keep the number of roundings low.
 */
#include "oskel-text/path_geometry.h"

#include <algorithm>
#include <cmath>

namespace oskel {
namespace {

// One rounding: a + (b − a) × ½ as a fused multiply-add.
double mid(double a, double b) {
  return std::fma(b - a, 0.5, a);
}
PathPoint mid(PathPoint a, PathPoint b) {
  return {mid(a.x, b.x), mid(a.y, b.y)};
}
double second_difference(double a, double b, double c) {
  return (a + c) - (b + b);
}
// NaN compares false, so a non-finite piece is never flat.
bool within(double d, double limit) {
  return d * d <= limit;
}

double coord(PathPoint p, Axis axis) {
  return axis == Axis::x ? p.x : p.y;
}
PathPoint lerp_fma(PathPoint a, PathPoint b, double u) {
  return {std::fma(b.x - a.x, u, a.x), std::fma(b.y - a.y, u, a.y)};
}

}  // namespace

// Halving a curve divides its second difference by four. For x values 0, 1, 0 it is -2, whose
// square exceeds 0.64, so the curve is split; each half has -0.5 and becomes a line. The depth
// limit ends the recursion for input that never tests flat.
void flatten_quadratic(PathPoint p0, PathPoint p1, PathPoint p2, std::uint32_t depth,
                       Outline& out) {
  constexpr double kTq = 0.8 * 0.8;
  const bool flat = within(second_difference(p0.x, p1.x, p2.x), kTq) &&
                    within(second_difference(p0.y, p1.y, p2.y), kTq);
  if (depth > 22 || flat) {
    out.push_back({PathVerb::line, {p2}});
    return;
  }
  const PathPoint q0 = mid(p0, p1), q1 = mid(p1, p2), r = mid(q0, q1);
  flatten_quadratic(p0, q0, r, depth + 1, out);
  flatten_quadratic(r, q1, p2, depth + 1, out);
}

void flatten_cubic(PathPoint p0, PathPoint p1, PathPoint p2, PathPoint p3, std::uint32_t depth,
                   Outline& out) {
  constexpr double kTc = (0.8 / 3) * (0.8 / 3);
  const bool flat = within(second_difference(p0.x, p1.x, p2.x), kTc) &&
                    within(second_difference(p1.x, p2.x, p3.x), kTc) &&
                    within(second_difference(p0.y, p1.y, p2.y), kTc) &&
                    within(second_difference(p1.y, p2.y, p3.y), kTc);
  if (depth > 22 || flat) {
    out.push_back({PathVerb::line, {p3}});
    return;
  }
  const PathPoint l1 = mid(p0, p1), h = mid(p1, p2), r2 = mid(p2, p3);
  const PathPoint l2 = mid(l1, h), r1 = mid(h, r2), m = mid(l2, r1);
  flatten_cubic(p0, l1, l2, m, depth + 1, out);
  flatten_cubic(m, r1, r2, p3, depth + 1, out);
}

// Empties pending from the back and draws each segment towards its start, which is why cubic
// control points swap places. current must be the end point of the last segment.
void reverse_contour(std::vector<PendingSegment>& pending, Outline& out, PathPoint current) {
  if (pending.empty()) return;
  out.push_back({PathVerb::move, {current}});
  while (!pending.empty()) {
    const PendingSegment s = pending.back();
    pending.pop_back();
    switch (s.segment.verb) {
      case PathVerb::quadratic:
        out.push_back({PathVerb::quadratic, {s.segment.p[0], s.start}});
        break;
      case PathVerb::cubic:
        out.push_back({PathVerb::cubic, {s.segment.p[1], s.segment.p[0], s.start}});
        break;
      default:
        out.push_back({PathVerb::line, {s.start}});
        break;
    }
  }
  out.push_back({PathVerb::close, {}});
}

// Returns one to three pieces in curve order, each running one way along the axis, apart from
// turns too close to an end or to each other to be cut.
std::vector<CubicCurve> split_monotonic(const CubicCurve& curve, Axis axis) {
  const double p0 = coord(curve.p[0], axis), p1 = coord(curve.p[1], axis);
  const double p2 = coord(curve.p[2], axis), p3 = coord(curve.p[3], axis);
  // A third of the derivative is a*t^2 + 2*b*t + c, and d is b*b - a*c. Values 0, 1, 1, 0 give a =
  // 0 and b = -1, hence a single turn at t = 0.5.
  const double a = std::fma(p1 - p2, 3, p3 - p0);
  const double b = std::fma(p1, -2, p0 + p2);
  const double c = p1 - p0;
  const double d = std::fma(p0 - p1, p3, std::fma(p2, p2 - p0, (p1 - p2) * p1));

  double candidates[2];
  int count = 0;
  if (!(d < 0)) {
    if (a == 0) {
      if (b != 0) candidates[count++] = (p0 - p1) * 0.5 / b;
    } else if (!(b == 0 && d == 0)) {
      // Giving the root the sign of b makes the two terms add up instead of cancelling, and the
      // second solution then follows from c / q without that loss.
      const double s = b < 0 ? -1 : 1;
      const double q = -std::fma(s, std::sqrt(d), b);
      candidates[count++] = q / a;
      candidates[count++] = c / q;
    }
  }
  double kept[2];
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const double t = candidates[i];
    // Excluding the ends avoids pieces of no length, and the finite test discards results of
    // dividing by zero.
    if (std::isfinite(t) && t >= 1e-10 && t <= 0.9999999999) kept[n++] = t;
  }
  if (n == 2) {
    if (kept[1] < kept[0]) std::swap(kept[0], kept[1]);
    if (kept[1] - kept[0] < 1e-12) n = 1;
  }

  std::vector<CubicCurve> pieces;
  pieces.reserve(std::size_t(n) + 1);
  CubicCurve rest = curve;
  double u0 = 0;
  for (int i = 0; i < n; ++i) {
    // rest covers only u0 to 1, so t must be mapped onto it: after a cut at 0.25, a cut at 0.5
    // lies at 0.25 / 0.75, a third of the way along.
    const double u = (kept[i] - u0) / (1 - u0);
    const auto& [q0, q1, q2, q3] = rest.p;
    const PathPoint a1 = lerp_fma(q0, q1, u), b1 = lerp_fma(q1, q2, u), c1 = lerp_fma(q2, q3, u);
    const PathPoint a2 = lerp_fma(a1, b1, u), b2 = lerp_fma(b1, c1, u), m = lerp_fma(a2, b2, u);
    pieces.push_back({{q0, a1, a2, m}});
    rest = {{m, b2, c1, q3}};
    u0 = kept[i];
  }
  pieces.push_back(rest);
  return pieces;
}

}  // namespace oskel
