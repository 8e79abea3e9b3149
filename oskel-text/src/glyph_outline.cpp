/*
 * Prepares a glyph outline for drawing at one size by running a fixed chain of geometric steps,
 * with prepare_outline as the driver. Some steps move the points of the command list in place,
 * while emboldening and flattening build a new list that replaces it. Emboldening first uses the
 * signed area to settle the drawing direction, because its offsets depend on which way each
 * segment runs. Hinting comes after emboldening and takes the same amount, since its height bands
 * allow for the growth that emboldening caused.
 */
#include "oskel-text/glyph_outline.h"

#include "oskel-text/path_geometry.h"

#include <cmath>
#include <optional>

namespace oskel {

namespace {

constexpr double kPi = 3.14159265358979323846;

double to_f32(double v) {
  return double(float(v));
}
PathPoint to_f32(PathPoint p) {
  return {to_f32(p.x), to_f32(p.y)};
}

PathPoint operator+(PathPoint a, PathPoint b) {
  return {a.x + b.x, a.y + b.y};
}

template <class Fn>
void for_each_point(Outline& outline, Fn&& fn) {
  for (PathCommand& c : outline)
    for (int i = 0; i < c.point_count(); ++i) fn(c.p[i]);
}

double cross(PathPoint a, PathPoint b) {
  return a.x * b.y - b.x * a.y;
}

// Offsets each segment as a whole, by an amount picked from its direction. On a counter-clockwise
// outline with y up, sides move outward by ex, tops rise by 2 · ey and bottoms stay put. With both
// at 0.5, a square from 0 to 10 becomes −0.5 to 10.5 wide and 0 to 11 high.
struct EmboldenPath {
  Outline out;
  PathPoint current, start;
  float ex = 0, ey = 0;
  bool open = false;

  static int sgn(double v) {
    // Half the smallest positive float, so a difference that would round to zero as a float counts
    // as no direction.
    constexpr double kTiny = 7.006492321624085e-46;  // 2^-150
    return v > kTiny ? 1 : v < -kTiny ? -1 : 0;
  }

  void line_to(PathPoint end, const PathPoint* c1 = nullptr, const PathPoint* c2 = nullptr) {
    const double dx = end.x - current.x, dy = end.y - current.y;
    const PathPoint o{double(ex) * sgn(dy), double(ey) * (1 - sgn(dx))};
    // Neighbours with different offsets no longer meet, so a line bridges the gap to this
    // segment's shifted start. The first segment of a contour starts it with a move instead.
    out.push_back({open ? PathVerb::line : PathVerb::move, {current + o}});
    if (c1)
      out.push_back({PathVerb::cubic, {*c1 + o, *c2 + o, end + o}});
    else
      out.push_back({PathVerb::line, {end + o}});
    open = true;
    // The unshifted end is kept, so offsets never add up from one segment to the next.
    current = to_f32(end);
  }

  void curve_to(PathPoint c1, PathPoint c2, PathPoint end) {
    // Splitting at the turning points of both axes gives pieces that run one way throughout, so a
    // single offset suits each piece.
    for (const CubicCurve& by_x : split_monotonic({{current, c1, c2, end}}, Axis::x))
      for (const CubicCurve& piece : split_monotonic(by_x, Axis::y))
        line_to(piece.p[3], &piece.p[1], &piece.p[2]);
  }

  void close() {
    if (!open) return;
    // The closing edge needs its own offset, so it is drawn explicitly. It also brings current
    // back to start for whatever follows.
    line_to(start);
    out.push_back({PathVerb::close, {}});
    open = false;
  }

  void move_to(PathPoint p) {
    close();
    start = current = to_f32(p);
  }
};

struct Contour {
  PathPoint start;
  std::vector<PathCommand> segments;
  bool closed = false;
};

std::vector<Contour> contours_of(const Outline& outline) {
  std::vector<Contour> contours;
  for (const PathCommand& c : outline) {
    if (c.verb == PathVerb::move) {
      contours.push_back({c.p[0], {}, false});
      continue;
    }
    if (contours.empty()) contours.push_back({});
    if (c.verb == PathVerb::close)
      contours.back().closed = true;
    else
      contours.back().segments.push_back(c);
  }
  return contours;
}

// Every contour drawn backwards (and closed), the way the outline builder
// hands contours to reverse_contour.
Outline reversed(const Outline& outline) {
  Outline out;
  std::vector<PendingSegment> pending;
  PathPoint current;
  for (const PathCommand& c : outline) {
    switch (c.verb) {
      case PathVerb::move:
        reverse_contour(pending, out, current);
        current = c.p[0];
        break;
      case PathVerb::close:
        reverse_contour(pending, out, current);
        break;
      default:
        // The start point is stored along with the command, which holds only the points after it.
        pending.push_back({current, c});
        current = c.end();
        break;
    }
  }
  reverse_contour(pending, out, current);
  return out;
}

double ratio(double a, double b) {
  return b == 0 ? 0 : a / b;
}
// Halves go up for negative values too: −2.5 becomes −2, where std::round gives −3.
double round_half_up(double v) {
  return std::floor(v + 0.5);
}
double min_ignoring_nan(double a, double b) {
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}

}  // namespace

int PathCommand::point_count() const {
  switch (verb) {
    case PathVerb::move:
    case PathVerb::line:
      return 1;
    case PathVerb::quadratic:
      return 2;
    case PathVerb::cubic:
      return 3;
    case PathVerb::close:
      return 0;
  }
  return 0;
}

PathPoint PathCommand::end() const {
  const int n = point_count();
  return n ? p[n - 1] : PathPoint{};
}

bool hinting_applies(const OutlineSteps& s) {
  return s.vertical_hinting && s.slant == 0 && s.px >= 7 && s.px <= 18 && std::floor(s.px) == s.px;
}

void slant_outline(Outline& outline, uint8_t degrees) {
  if (degrees == 0) return;
  const double k = std::tan(degrees * kPi / 180);
  for_each_point(outline, [k](PathPoint& p) { p.x += p.y * k; });
}

void shift_outline(Outline& outline, double dx, double dy) {
  for_each_point(outline, [dx, dy](PathPoint& p) {
    p.x += dx;
    p.y += dy;
  });
}

// Twice the enclosed area, positive for counter-clockwise contours with y up. Curves count
// exactly, not as chords: a quadratic from (0, 0) over (1, 0) to (1, 1) adds 2 · 1 / 3.
double outline_signed_area2(const Outline& outline) {
  double sum = 0;
  for (const Contour& contour : contours_of(outline)) {
    PathPoint cur = contour.start;
    for (const PathCommand& s : contour.segments) {
      switch (s.verb) {
        case PathVerb::line:
          sum += cross(cur, s.p[0]);
          break;
        case PathVerb::quadratic:
          sum += (2 * cross(cur, s.p[0]) + cross(cur, s.p[1]) + 2 * cross(s.p[0], s.p[1])) / 3;
          break;
        case PathVerb::cubic:
          sum +=
              (6 * cross(cur, s.p[0]) + 3 * cross(cur, s.p[1]) + cross(cur, s.p[2]) +
               3 * cross(s.p[0], s.p[1]) + 3 * cross(s.p[0], s.p[2]) + 6 * cross(s.p[1], s.p[2])) /
              10;
          break;
        default:
          break;
      }
      cur = s.end();
    }
    if (contour.closed) sum += cross(cur, contour.start);
  }
  return sum;
}

Outline embolden_outline(const Outline& source, float amount) {
  // The sum over all contours decides, so either all are reversed or none, and holes keep running
  // against their outer contour.
  const Outline ccw = outline_signed_area2(source) < 0 ? reversed(source) : source;
  EmboldenPath path;
  path.ex = path.ey = amount;
  for (const PathCommand& c : ccw) {
    switch (c.verb) {
      case PathVerb::move:
        path.move_to(c.p[0]);
        break;
      case PathVerb::line:
        path.line_to(c.p[0]);
        break;
      case PathVerb::quadratic: {
        const PathPoint p0 = path.current, q = c.p[0], p2 = c.p[1];
        // The same curve as a cubic, with controls two thirds of the way towards q: x values 0, 3,
        // 6 give controls at 2 and 4.
        path.curve_to({p0.x / 3 + 2 * q.x / 3, p0.y / 3 + 2 * q.y / 3},
                      {p2.x / 3 + 2 * q.x / 3, p2.y / 3 + 2 * q.y / 3}, p2);
        break;
      }
      case PathVerb::cubic:
        path.curve_to(c.p[0], c.p[1], c.p[2]);
        break;
      case PathVerb::close:
        path.close();
        break;
    }
  }
  path.close();
  return std::move(path.out);
}

// Remaps y in bands so that the measured tops of 'o' and 'X' land near whole pixels. Everything
// below b0, baseline and descenders included, stays where it is.
void hint_outline(Outline& outline, const HintMetrics& m, float px, double E) {
  if (!m.found || m.o_top == m.x_top || m.units_per_em == 0) return;
  const double O = m.o_top, X = m.x_top, s = px / m.units_per_em;
  const double Os = O * s, Xs = X * s;
  const double e = std::min(0.015125 * px, 0.3);
  // The 2 · e bias favours rounding up: at 10 px e is 0.15125, so an Os of 5.3 gives Ot = 6 while
  // Or = 5.
  const double Xt = round_half_up(Xs + 2 * e), Ot = round_half_up(Os + 2 * e);
  const double Xr = round_half_up(Xs), Or = round_half_up(Os);
  const double C = m.name_height != 0 ? m.name_height : X;
  const double D = s * min_ignoring_nan(min_ignoring_nan(C, 0.333 * O), (X - O) / 2);

  double Xa = Xt, Oa = Ot;
  if (Or != Ot) {
    // Measures distortion as the distance of both band scales from 1. The biased targets win a
    // tie.
    auto score = [&](double xa, double oa) {
      double total = 0;
      for (double a : {e, 0.0}) {
        const double lower = ratio(oa - D - 2 * a, Os - D);
        double upper = ratio(xa - oa - D - 2 * a, Xs - Os - D - 2 * a);
        if (upper < 0.75 || upper - lower > 0.3) upper = ratio(Xs - D - oa, Xs - Os - D - 2 * a);
        total += std::abs(lower - 1) + std::abs(upper - 1);
      }
      return total;
    };
    if (score(Xt, Ot) > score(Xr, Or)) {
      Xa = Xr;
      Oa = Or;
    }
  }

  const double b0 = E + D, mm = Os + E, m2 = Oa - E, b2 = Xs - D - E, b3 = Xs + E;
  // The scales make neighbouring bands meet: at y = mm the first band yields b0 + Oa − 2E − D = Oa
  // − E, which is m2.
  const double k0 = ratio(Oa - 2 * E - D, Os - D);
  double k1 = ratio(Xa - Oa - D - 2 * E, Xs - Os - D - 2 * E);
  double k3 = ratio(m.y_max * s + 2 * E - Xa, m.y_max * s - Xs);
  double c = Xa - D - 3 * E, t = Xa - E;
  // Too much squeeze or too uneven a stretch gives up the target for 'X'. The middle band then
  // ends exactly at b2, and everything above it keeps its height.
  if (k1 < 0.75 || k1 - k0 > 0.3) {
    k1 = ratio(Xs - D - Oa, Xs - Os - D - 2 * E);
    c = b2;
    k3 = 1;
    t = b3;
  }
  if (O / X > 0.85 && k1 < 0.33) return;
  for_each_point(outline, [&](PathPoint& p) {
    const double y = p.y;
    if (y < b0) return;
    if (y <= mm)
      p.y = b0 + k0 * (y - b0);
    else if (y <= b2)
      p.y = m2 + k1 * (y - mm);
    else if (y <= b3)
      p.y = y + (c - b2);
    else
      p.y = t + k3 * (y - b3);
  });
}

Outline flatten_outline(const Outline& outline) {
  Outline out;
  out.reserve(outline.size() * 4);
  PathPoint cur, start;
  for (const PathCommand& c : outline) {
    switch (c.verb) {
      case PathVerb::move:
      case PathVerb::line:
        out.push_back({c.verb, {to_f32(c.p[0])}});
        break;
      case PathVerb::quadratic:
        flatten_quadratic(cur, to_f32(c.p[0]), to_f32(c.p[1]), 0, out);
        break;
      case PathVerb::cubic:
        flatten_cubic(cur, to_f32(c.p[0]), to_f32(c.p[1]), to_f32(c.p[2]), 0, out);
        break;
      case PathVerb::close:
        out.push_back({PathVerb::close, {}});
        break;
    }
    if (c.verb == PathVerb::move) start = to_f32(c.p[0]);
    // A close carries no point, so the pen returns to the contour's start.
    cur = c.verb == PathVerb::close ? start : to_f32(c.end());
  }
  return out;
}

// The order matters: the vertical shift comes last because hinting measures its bands from an
// unshifted baseline. A sub_x of 15 moves right by 0.25, a sub_y of 2 moves down by 0.5.
void prepare_outline(Outline& outline, const OutlineSteps& steps, const HintMetrics* metrics) {
  slant_outline(outline, steps.slant);
  if (steps.sub_x) shift_outline(outline, steps.sub_x / 60.0, 0);
  if (steps.stem_darkening) outline = embolden_outline(outline, float(steps.embolden));
  if (metrics && hinting_applies(steps)) hint_outline(outline, *metrics, steps.px, steps.embolden);
  if (steps.flatten_curves) outline = flatten_outline(outline);
  if (steps.sub_y) shift_outline(outline, 0, -steps.sub_y / 4.0);
}

}  // namespace oskel
