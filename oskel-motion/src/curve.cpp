/*
 * Describes motion as an offset from the target that runs to zero, and samples it for offset and
 * velocity at a given time. curve_start turns a transition and the current offset and velocity
 * into a MotionCurve, packing the numbers each kind needs into p, and curve_sample unpacks them by
 * the same positions. Tweens also go through easing_eval, whose slope is needed for the velocity.
 * Starting with nothing left to do gives a settled curve, which samples as zero.
 */
#include "oskel-motion/curve.h"

#include <algorithm>
#include <cmath>

#include "oskel-motion/motion_math.h"
#include "oskel-motion/spring.h"
#include "oskel-motion/stop.h"

namespace oskel {

Easing easing_linear() {
  return {};
}

Easing easing_cubic_bezier(float x1, float y1, float x2, float y2) {
  Easing e;
  e.kind = EasingKind::cubic_bezier;
  e.x1 = x1;
  e.y1 = y1;
  e.x2 = x2;
  e.y2 = y2;
  return e;
}

// Compares just the fields its kind uses, so leftovers in the others do not matter. Point lists
// are compared by content, not by address.
bool Easing::operator==(const Easing& other) const {
  if (kind != other.kind) return false;
  switch (kind) {
    case EasingKind::linear:
      return true;
    case EasingKind::cubic_bezier:
      return x1 == other.x1 && y1 == other.y1 && x2 == other.x2 && y2 == other.y2;
    case EasingKind::steps:
      return step_count == other.step_count && step_position == other.step_position;
    case EasingKind::linear_points:
      return point_count == other.point_count &&
             std::equal(points, points + point_count, other.points);
  }
  return false;
}

Easing easing_steps(std::uint16_t count, StepPosition position) {
  Easing e;
  e.kind = EasingKind::steps;
  e.step_count = count;
  e.step_position = position;
  return e;
}

Easing easing_linear_points(const EasePoint* points, std::uint32_t count) {
  Easing e;
  e.kind = EasingKind::linear_points;
  // The pointer is kept and the points are not copied, so the array must outlive every easing and
  // curve that carries it.
  e.points = points;
  e.point_count = count;
  return e;
}

Easing easing_ease_in_out() {
  return easing_cubic_bezier(0.42f, 0.0f, 0.58f, 1.0f);
}

Transition transition_spring(float duration, float bounce) {
  return {TransitionKind::spring, duration, bounce, {}};
}
Transition transition_tween(float duration, Easing easing) {
  return {TransitionKind::tween, duration, 0.0f, easing};
}
Transition transition_decay(float rate) {
  return {TransitionKind::decay, rate, 0.0f, {}};
}
Transition transition_instant() {
  return {};
}
Transition transition_hermite(float duration, float end_velocity) {
  return {TransitionKind::hermite, duration, end_velocity, {}};
}

MotionCurve curve_settled() {
  return MotionCurve{};
}

MotionCurve curve_start(const Transition& transition, double t0, float x0, float vel0,
                        float value_tolerance, float velocity_tolerance) {
  switch (transition.kind) {
    case TransitionKind::spring:
      return spring_start(transition.p0, transition.p1, t0, x0, vel0, value_tolerance,
                          velocity_tolerance);
    case TransitionKind::tween: {
      const float d = transition.p0;
      if (d <= 0.0f || (x0 == 0.0f && vel0 == 0.0f)) return curve_settled();
      MotionCurve c;
      c.kind = CurveKind::tween;
      // The order matters: curve_sample reads offset, duration, inverse duration and start
      // velocity back from these positions.
      c.p = {x0, d, 1.0f / d, vel0, 0.0f, 0.0f};
      c.start = t0;
      c.end = t0 + static_cast<double>(d);
      c.easing = transition.easing;
      return c;
    }
    case TransitionKind::decay: {
      if (vel0 == 0.0f) return curve_settled();
      const float k = std::max(transition.p0, 0.001f);
      // The amplitude is chosen so that the curve starts at exactly vel0, and x0 plays no part.
      // With vel0 300 and rate 3 it is -100: the motion starts 100 short of where it comes to
      // rest.
      const float amplitude = -vel0 / k;
      const double lx = std::log(std::fabs(static_cast<double>(amplitude)) / value_tolerance);
      const double lv = std::log(std::fabs(static_cast<double>(vel0)) / velocity_tolerance);
      // Both offset and velocity have to fall under their tolerances, so the later of the two
      // moments wins. An amplitude of 100 with tolerance 0.01 needs ln(10000) / 3, about 3.07, at
      // rate 3. The end is held between 0 and 120 after the start.
      const double l = std::isnan(lv) ? lx : std::max(lx, lv);
      MotionCurve c;
      c.kind = CurveKind::decay;
      c.p = {amplitude, k, 0.0f, 0.0f, 0.0f, 0.0f};
      c.start = t0;
      const double w = l / k;
      c.end = t0 + std::min(120.0, std::isnan(w) ? 0.0 : std::max(0.0, w));
      return c;
    }
    case TransitionKind::hermite: {
      const float d = transition.p0;
      if (!(d > 0.0f)) return curve_settled();
      const float vend = transition.p1;
      // These coefficients make the cubic start at x0 with vel0 and reach offset 0 at d with
      // velocity vend. For x0 = -100, d = 1 and no velocities they are 300 and -200, which gives
      // -50 halfway.
      const float c2 = (-3.0f * x0 - d * (vend + 2.0f * vel0)) / (d * d);
      const float c3 = (2.0f * x0 + d * (vend + vel0)) / (d * d * d);
      MotionCurve c;
      c.kind = CurveKind::hermite;
      c.p = {x0, vel0, c2, c3, d, 0.0f};
      c.start = t0;
      c.end = t0 + static_cast<double>(d);
      return c;
    }
    case TransitionKind::instant:
    default:
      return curve_settled();
  }
}

CurveSample curve_sample(const MotionCurve& c, double t) {
  if (c.kind == CurveKind::settled) return {};
  // Springs and decays only approach zero, so they are cut off at their end. Tweens and hermites
  // hold their last point through the clamped time below, which lets a hermite still report its
  // end velocity.
  if (c.kind != CurveKind::tween && c.kind != CurveKind::hermite && t >= c.end) return {};
  // Subtracting in double before narrowing keeps precision when the clock value is large. Times
  // before the start sample as the start.
  const auto tau = static_cast<float>(std::max(t - c.start, 0.0));
  switch (c.kind) {
    case CurveKind::underdamped:
    case CurveKind::critical:
    case CurveKind::overdamped:
      return spring_eval({{c.p[0], c.p[1], c.p[2], c.p[3]}, {c.p[4], c.p[5]}, c.kind}, tau);
    case CurveKind::decay: {
      const float a = c.p[0];
      const float k = c.p[1];
      const float e = math::exp(-k * tau);
      return {a * e, -k * a * e};
    }
    case CurveKind::tween: {
      const float x0 = c.p[0], d = c.p[1], inv_d = c.p[2], vel0 = c.p[3];
      const float tc = std::isnan(d) ? tau : std::min(tau, d);
      const float u = std::min(tc * inv_d, 1.0f);
      const EaseSample g = easing_eval(c.easing, u);
      const float rest = 1.0f - u;
      // The eased part removes x0, while the second term carries the starting velocity in and
      // fades it to nothing by the end. The velocity line below is the exact derivative of this
      // sum.
      const float offset = (1.0f - g.value) * x0 + tc * (rest * rest) * vel0;
      const float velocity = (1.0f - 3.0f * u) * rest * vel0 - g.slope * x0 * inv_d;
      return {offset, velocity};
    }
    case CurveKind::hermite: {
      const float x0 = c.p[0], vel0 = c.p[1], c2 = c.p[2], c3 = c.p[3], d = c.p[4];
      const float tc = std::min(tau, d);
      return {((c3 * tc + c2) * tc + vel0) * tc + x0, (3.0f * c3 * tc + 2.0f * c2) * tc + vel0};
    }
    default:
      return {};
  }
}

EaseSample easing_eval(const Easing& e, float u) {
  switch (e.kind) {
    case EasingKind::cubic_bezier:
      return cubic_bezier_ease(e.x1, e.y1, e.x2, e.y2, u);
    case EasingKind::steps:
      return {steps_ease(e.step_count, e.step_position, u), 0.0f};
    case EasingKind::linear_points:
      return linear_points_ease(e.points, e.point_count, u);
    case EasingKind::linear:
    default:
      return {u, 1.0f};
  }
}

namespace {

struct Cubic {
  float a, b, c;
  float at(float t) const { return ((a * t + b) * t + c) * t; }
  float slope(float t) const { return (3.0f * a * t + 2.0f * b) * t + c; }
};

// Coefficients of a Bezier coordinate that runs from 0 to 1. Control values 0.42 and 0.58 give c =
// 1.26, b = -0.78 and a = 0.52, which add up to 1 at t = 1.
Cubic cubic_of(float p1, float p2) {
  const float c = 3.0f * p1;
  const float b = 3.0f * (p2 - p1) - c;
  return {1.0f - c - b, b, c};
}

float bezier_slope(const Cubic& x, const Cubic& y, float t) {
  const float dx = x.slope(t);
  const float dy = y.slope(t);
  // Where x stands still the true slope is infinite, so a large finite value with the sign of dy
  // takes its place.
  if (std::fabs(dx) < 1e-6f) {
    if (dy == 0.0f) return 0.0f;
    if (std::isnan(dy)) return dy;
    return std::copysign(1000.0f, dy);
  }
  return dy / dx;
}

}  // namespace

// The curve is given by a parameter t, so x(t) = u is solved first and y is read at that t. Newton
// steps come first because they converge fast, with bisection as the fallback.
EaseSample cubic_bezier_ease(float x1, float y1, float x2, float y2, float u) {
  const Cubic x = cubic_of(x1, x2);
  const Cubic y = cubic_of(y1, y2);
  if (u <= 0.0f) return {0.0f, bezier_slope(x, y, 0.0f)};
  if (u >= 1.0f) return {1.0f, bezier_slope(x, y, 1.0f)};

  float t = u;
  bool accepted = false;
  for (int i = 0; i < 8; ++i) {
    const float err = x.at(t) - u;
    if (std::fabs(err) < 1e-7f) {
      accepted = true;
      break;
    }
    const float dx = x.slope(t);
    // A nearly flat x would throw the next step far away, so the search leaves here unaccepted and
    // bisection takes over.
    if (std::fabs(dx) < 1e-6f) break;
    t = t - err / dx;
  }
  if (!accepted) {
    // Restarts from u, as the Newton steps may have left the range 0 to 1. Halving relies on x
    // rising with t, which holds when x1 and x2 lie between 0 and 1.
    t = u;
    float lo = 0.0f;
    float hi = 1.0f;
    for (int i = 0; i < 40; ++i) {
      const float at = x.at(t);
      if (std::fabs(at - u) < 1e-7f) break;
      if (u > at)
        lo = t;
      else
        hi = t;
      t = (lo + hi) * 0.5f;
    }
  }
  return {y.at(t), bezier_slope(x, y, t)};
}

// With 4 steps and u = 0.6, two whole steps have passed: jump_end gives 2/4, jump_start 3/4,
// jump_none 2/3 and jump_both 3/5. A count of 0 or 1 is treated as one step.
float steps_ease(std::uint16_t count, StepPosition position, float u) {
  const float n = count < 2 ? 1.0f : static_cast<float>(count);
  if (u >= 1.0f) return 1.0f;
  if (u <= 0.0f && (position == StepPosition::jump_end || position == StepPosition::jump_none))
    return 0.0f;
  const float s = std::floor(std::max(u, 0.0f) * n);
  float numerator = s;
  float divisor = n;
  switch (position) {
    case StepPosition::jump_start:
      numerator = s + 1.0f;
      break;
    case StepPosition::jump_end:
      break;
    case StepPosition::jump_none:
      // The floor of 1 avoids dividing by zero when there is a single step.
      divisor = std::max(n - 1.0f, 1.0f);
      break;
    case StepPosition::jump_both:
      numerator = s + 1.0f;
      divisor = n + 1.0f;
      break;
  }
  return std::clamp(std::min(numerator, divisor) / divisor, 0.0f, 1.0f);
}

// Interpolates between points that have to be sorted by x, because the search halves the list.
// Inputs outside the points take the value of the nearest end.
EaseSample linear_points_ease(const EasePoint* points, std::uint32_t count, float u) {
  if (count == 0) return {u, 1.0f};
  if (count == 1) return {points[0][1], 0.0f};
  const float first = points[0][0];
  const float last = points[count - 1][0];
  // Clamping between first and last needs them in order, so this has to come before it.
  if (first > last) misuse_stop("linear easing points must not run backwards");
  const float v = std::clamp(u, first, last);
  // Number of points with x <= v, by halving.
  std::uint32_t lo = 0;
  std::uint32_t hi = count;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    if (points[mid][0] <= v)
      lo = mid + 1;
    else
      hi = mid;
  }
  // Keeps a point on both sides of the segment. For x values 0, 0.5 and 1, u = 0.5 picks the
  // second segment, and u = 1 also stays in the second instead of running past the end.
  const std::uint32_t j = std::min(std::max(lo, 1u), count - 1);
  const EasePoint& p = points[j - 1];
  const EasePoint& q = points[j];
  const float width = q[0] - p[0];
  // Points sharing an x form a jump, which has no width to divide by, so the later point's value
  // is taken.
  if (width <= 0.0f) return {q[1], 0.0f};
  const float slope = (q[1] - p[1]) / width;
  return {(v - p[0]) * slope + p[1], slope};
}

}  // namespace oskel
