/*
 * Solves damped springs in closed form and works out when they can be treated as finished.
 * spring_coefficients picks one of three damping regimes and packs its constants into `abcd` and
 * `rates`; settle_duration and spring_eval read that layout by `kind`, so the three must change
 * together. Curves describe the offset from the goal, which makes zero the resting state and
 * leaves adding the goal to the caller. spring_start produces a timed curve, solve_spring answers
 * a single query, and the SpringTrack functions carry a curve in single-precision fields.
 */
#include "oskel-motion/spring.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "oskel-motion/motion_math.h"
#include "oskel-motion/stop.h"

namespace oskel {

namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr double kSettleCap = 120.0;

// Bounce 0 gives 1 (critical), 0.25 gives 0.75 (oscillating) and -0.5 gives 2 (sluggish). The open
// range (-1, 1) checked by spring_validate keeps the ratio positive and the division finite.
float damping_ratio(float bounce) {
  return bounce >= 0.0f ? 1.0f - bounce : 1.0f / (1.0f + bounce);
}

// Doubles w until the spring is quiet there (capped at 120 s), then narrows
// the upper end down by bisection.
template <class Quiet>
double settle_search(double first, Quiet quiet) {
  // The bisection needs `quiet` to stay true once it has turned true, so callers test a decaying
  // bound and not the raw curve, which can cross zero and leave again.
  if (quiet(0.0)) return 0.0;
  double w = first;
  while (!quiet(w)) {
    // Starting from 1 s, a spring still moving at 64 s takes w to 128, and the cap of 120 is
    // returned without a test.
    w *= 2.0;
    if (w > kSettleCap) return kSettleCap;
  }
  double lo = 0.0;
  double hi = w;
  // Forty halvings narrow even a 120 s interval to about 1e-10 s. `hi` is quiet throughout, so the
  // result errs on the late side.
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) * 0.5;
    if (quiet(mid))
      hi = mid;
    else
      lo = mid;
  }
  return hi;
}

// Finds the turning point of (a + b*t) * exp(-omega*t) at t = 1/omega - a/b. For a = 0, b = 1,
// omega = 2 that is t = 0.5 with height 0.18. A turning point at or before zero reports no peak.
double peak_of(double a, double b, double omega, double* at) {
  const double t = b == 0.0 ? -1.0 : 1.0 / omega - a / b;
  *at = t;
  return t > 0.0 ? std::fabs((a + b * t) * std::exp(-omega * t)) : 0.0;
}

double settle_duration(const SpringCoefficients& s, double ex, double ev) {
  const double a = s.abcd[0], b = s.abcd[1], c = s.abcd[2], d = s.abcd[3];
  switch (s.kind) {
    case CurveKind::underdamped: {
      const double k = s.rates[0];
      // The swing is bounded by hypot(a, b) * exp(-k*t), so the time follows from a logarithm:
      // amplitude 100, tolerance 0.01 and k = 10 give ln(10000) / 10 = 0.92 s. An amplitude
      // already within tolerance gives a negative time, which spring_start clamps.
      const double lx = std::log(std::hypot(a, b) / ex);
      const double lv = std::log(std::hypot(c, d) / ev);
      const double l = std::isnan(lv) ? lx : std::max(lx, lv);
      return l / k;
    }
    case CurveKind::critical: {
      const double omega = s.rates[0];
      double tx = 0, tv = 0;
      const double px = peak_of(a, b, omega, &tx);
      const double pv = peak_of(c, d, omega, &tv);
      auto quiet = [&](double tau) {
        const double e = std::exp(-omega * tau);
        double vx = std::fabs((a + b * tau) * e);
        // Before the peak the value may be passing through zero, so the coming peak counts
        // instead.
        if (tau < tx && !std::isnan(px)) vx = std::max(vx, px);
        double vv = std::fabs((c + d * tau) * e);
        if (tau < tv && !std::isnan(pv)) vv = std::max(vv, pv);
        return vx <= ex && vv <= ev;
      };
      return settle_search(std::max(1.0 / omega, 0.001), quiet);
    }
    case CurveKind::overdamped: {
      auto quiet = [&](double tau) {
        const double ec = std::exp(c * tau);
        const double ed = std::exp(d * tau);
        // Adding absolute values ignores cancellation between the two terms, which keeps the bound
        // falling steadily.
        const bool value_quiet = std::fabs(b) * ed + std::fabs(a) * ec <= ex;
        const bool speed_quiet = std::fabs(b * d) * ed + std::fabs(a * c) * ec <= ev;
        return value_quiet && speed_quiet;
      };
      // c is the slower of the two negative rates, so its time constant is the first guess.
      return settle_search(std::max(-1.0 / c, 0.001), quiet);
    }
    default:
      return 0.0;
  }
}

}  // namespace

void spring_validate(float duration, float bounce) {
  // Written as a negated range so that NaN is stopped too.
  if (!(duration > 0.0f && duration < 10000.0f))
    misuse_stop("spring duration must be positive seconds");
  if (!(std::fabs(bounce) < 1.0f)) misuse_stop("spring bounce must be in (-1, 1)");
}

// x0 is the offset from the goal. In the critical and underdamped cases a and b shape the value
// and c and d the velocity, with a = x0 and c = vel0 at time zero. In the overdamped case a and b
// are weights, and c and d are the exponents.
SpringCoefficients spring_coefficients(float duration, float bounce, float x0, float vel0) {
  SpringCoefficients s;
  const float omega = kTwoPi / duration;
  const float zeta = damping_ratio(bounce);
  // Near a ratio of 1 both `wd` and `r1 - r2` approach zero, and the other two branches divide by
  // them.
  if (std::fabs(zeta - 1.0f) < 9.9999997e-5f) {
    const float b = vel0 + omega * x0;
    s.abcd = {x0, b, b - omega * x0, -omega * b};
    s.rates = {omega, 0.0f};
    s.kind = CurveKind::critical;
  } else if (zeta < 1.0f) {
    const float k = zeta * omega;
    const float wd = omega * std::sqrt(1.0f - zeta * zeta);
    const float b = (vel0 + k * x0) / wd;
    s.abcd = {x0, b, wd * b - k * x0, -x0 * wd - k * b};
    s.rates = {k, wd};
    s.kind = CurveKind::underdamped;
  } else {
    const float root = std::sqrt(zeta * zeta - 1.0f);
    const float r1 = -omega * (zeta - root);
    const float r2 = -omega * (zeta + root);
    // Solves a + b = x0 together with a*r1 + b*r2 = vel0.
    const float a = (vel0 - x0 * r2) / (r1 - r2);
    s.abcd = {a, x0 - a, r1, r2};
    s.rates = {0.0f, 0.0f};
    s.kind = CurveKind::overdamped;
  }
  return s;
}

MotionCurve spring_start(float duration, float bounce, double start, float x0, float vel0,
                         float value_tolerance, float velocity_tolerance) {
  if (x0 == 0.0f && vel0 == 0.0f) return curve_settled();
  const SpringCoefficients s = spring_coefficients(duration, bounce, x0, vel0);
  const double w = settle_duration(s, value_tolerance, velocity_tolerance);
  MotionCurve curve;
  curve.kind = s.kind;
  curve.p = {s.abcd[0], s.abcd[1], s.abcd[2], s.abcd[3], s.rates[0], s.rates[1]};
  curve.start = start;
  // A settle time that is not finite becomes the full 120 s, and a negative one becomes zero
  // length.
  curve.end =
      std::isfinite(w) ? start + std::min(kSettleCap, std::max(0.0, w)) : start + kSettleCap;
  return curve;
}

CurveSample spring_eval(const SpringCoefficients& s, float tau) {
  const float a = s.abcd[0], b = s.abcd[1], c = s.abcd[2], d = s.abcd[3];
  switch (s.kind) {
    case CurveKind::underdamped: {
      const float e = math::exp(-s.rates[0] * tau);
      const SinCos sc = motion_sin_cos(s.rates[1] * tau);
      return {e * (a * sc.cos + b * sc.sin), e * (c * sc.cos + d * sc.sin)};
    }
    case CurveKind::critical: {
      const float e = math::exp(-s.rates[0] * tau);
      return {(a + b * tau) * e, (c + d * tau) * e};
    }
    case CurveKind::overdamped: {
      const float ec = math::exp(c * tau);
      const float ed = math::exp(d * tau);
      return {a * ec + b * ed, a * c * ec + b * d * ed};
    }
    default:
      return {};
  }
}

SpringState solve_spring(float duration, float bounce, float value, float velocity, float goal,
                         float tau) {
  const float x0 = value - goal;
  if (velocity == 0.0f && x0 == 0.0f) return {goal, 0.0f};
  const SpringCoefficients s = spring_coefficients(duration, bounce, x0, velocity);
  const float step = std::isnan(tau) ? 0.0f : std::max(tau, 0.0f);
  // Answered before evaluation, because infinity times a vanished exponential would give NaN.
  if (std::isinf(step)) return {goal, 0.0f};
  const CurveSample at = spring_eval(s, step);
  return {goal + at.offset, at.velocity};
}

SpringTrack spring_track_from_curve(const MotionCurve& curve, float goal) {
  SpringTrack track;
  track.goal = goal;
  const bool spring = curve.kind == CurveKind::underdamped || curve.kind == CurveKind::critical ||
                      curve.kind == CurveKind::overdamped;
  if (!spring) return track;
  track.abcd = {curve.p[0], curve.p[1], curve.p[2], curve.p[3]};
  track.rates = {curve.p[4], curve.p[5]};
  track.kind = static_cast<std::uint32_t>(curve.kind);
  // The start is split because one float loses precision at large clocks: near 100000 s its steps
  // are 1/128 s. The whole seconds and the fraction each stay fine-grained.
  const double whole = std::floor(curve.start);
  track.start = {static_cast<float>(whole), static_cast<float>(curve.start - whole)};
  track.duration = static_cast<float>(curve.end - curve.start);
  return track;
}

CurveSample spring_track_sample(const SpringTrack& track, double now) {
  const double whole = std::floor(now);
  const float fraction = static_cast<float>(now - whole);
  const auto whole_diff = static_cast<float>(static_cast<std::int64_t>(whole) -
                                             static_cast<std::int64_t>(track.start[0]));
  // Whole seconds are subtracted first: start 100000.75 and now 100001.25 give 1 + (0.25 - 0.75) =
  // 0.5. Times before the start clamp to zero.
  const float tau = std::max(whole_diff + (fraction - track.start[1]), 0.0f);
  if (static_cast<CurveKind>(track.kind) == CurveKind::settled || tau >= track.duration)
    return {0.0f, 0.0f};
  SpringCoefficients s;
  s.abcd = track.abcd;
  s.rates = track.rates;
  s.kind = static_cast<CurveKind>(track.kind);
  return spring_eval(s, tau);
}

}  // namespace oskel
