/*
 * Checks the closed-form spring curves against results worked out separately: exact coefficients
 * for one critical spring, a numerical integration for several others, and the standard library's
 * exp, sin and cos for the math underneath. A curve is built by spring_start from an offset to the
 * target, a velocity and a start time, then read at absolute times through curve_sample. Single
 * steps through solve_spring and the GPU copy of a curve have to agree exactly with that same
 * sampling. Bad settings are expected to stop the process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oskel-motion/motion_math.h"
#include "oskel-motion/spring.h"

namespace oskel {
namespace {

constexpr float kTol = 1.0f / 1024.0f;
constexpr float kVelTol = 10.0f / 1024.0f;

TEST(MotionMath, ExpFollowsLibmAndSaturates) {
  // Both cut-offs come a little before float itself gives out: e^-87.5 is about 1e-38, a nonzero
  // subnormal, and e^88.5 is about 2.7e38, below the float maximum of 3.4e38. The loop below stays
  // inside them, so no ratio is taken on a saturated value.
  EXPECT_EQ(math::exp(-87.5f), 0.0f);
  EXPECT_EQ(math::exp(88.5f), std::numeric_limits<float>::infinity());
  EXPECT_EQ(math::exp(0.0f), 1.0f);
  for (float x = -86.0f; x < 87.0f; x += 0.37f) {
    const double want = std::exp(static_cast<double>(x));
    EXPECT_NEAR(math::exp(x) / want, 1.0, 4e-7) << x;
  }
}

TEST(MotionMath, SinCosFollowsLibm) {
  const SinCos zero = motion_sin_cos(0.0f);
  EXPECT_EQ(zero.sin, 0.0f);
  EXPECT_EQ(zero.cos, 1.0f);
  for (float x = -60.0f; x < 60.0f; x += 0.0913f) {
    const SinCos sc = motion_sin_cos(x);
    // The error is absolute here, not a ratio as for exp, because sine and cosine pass through
    // zero, where a ratio would blow up.
    EXPECT_NEAR(sc.sin, std::sin(static_cast<double>(x)), 3e-7) << x;
    EXPECT_NEAR(sc.cos, std::cos(static_cast<double>(x)), 3e-7) << x;
  }
}

struct RegimeCase {
  float bounce;
  CurveKind kind;
};

TEST(Spring, BounceChoosesTheRegime) {
  // A bounce of 0.00005 either side of zero still has to count as critical, so the regime is
  // chosen with a small band and not by comparing with exactly zero. The durations looped over
  // below must not change the choice.
  const RegimeCase cases[] = {{0.0f, CurveKind::critical},      {0.00005f, CurveKind::critical},
                              {-0.00005f, CurveKind::critical}, {0.5f, CurveKind::underdamped},
                              {-0.5f, CurveKind::overdamped},   {0.99f, CurveKind::underdamped}};
  for (const auto& c : cases)
    for (float duration : {0.1f, 0.5f, 3.0f})
      EXPECT_EQ(spring_coefficients(duration, c.bounce, 1.0f, 0.0f).kind, c.kind) << c.bounce;
}

TEST(Spring, CriticalExampleHasItsExactCoefficientsAndSettleTime) {
  const MotionCurve c = spring_start(0.5f, 0.0f, 10.0, 100.0f, 0.0f, kTol, kVelTol);
  EXPECT_EQ(c.kind, CurveKind::critical);
  EXPECT_EQ(c.p[0], 100.0f);
  // With duration 0.5 the angular frequency is 2π / 0.5 = 12.566371. From offset 100 at rest, p[1]
  // is 12.566371 * 100 and p[3] is -12.566371² * 100, the factors of tau in offset and velocity.
  EXPECT_EQ(c.p[1], 1256.6371f);
  EXPECT_EQ(c.p[2], 0.0f);
  EXPECT_EQ(c.p[3], -15791.368f);
  EXPECT_EQ(c.p[4], 12.566371f);
  EXPECT_EQ(c.p[5], 0.0f);
  EXPECT_NEAR(c.end - 10.0, 1.149, 0.001);
  // Quiet at the end time, not just before it.
  const double omega = 12.566371, tau = c.end - 10.0;
  EXPECT_LE(std::fabs((100 + 1256.6371 * tau) * std::exp(-omega * tau)), kTol);
  EXPECT_LE(std::fabs(-15791.368 * tau * std::exp(-omega * tau)), kVelTol);
  // At 1.149 s the offset is about 0.0008 and the speed about 0.0097, so it is the velocity limit
  // of 0.0098 that decides the end. Ten milliseconds earlier the speed is still about 0.011.
  const double early = tau - 0.01;
  EXPECT_GT(std::fabs(-15791.368 * early * std::exp(-omega * early)), kVelTol);
}

// Reference: the damped oscillator integrated in double precision with RK4,
// independent of the closed-form coefficients.
struct Reference {
  double x, v;
};

Reference integrate(double duration, double bounce, double x0, double v0, double t) {
  const double omega = 2 * M_PI / duration;
  // Positive bounce lowers the damping ratio and negative bounce raises it: 0.5 gives 0.5, 0 gives
  // 1, -0.5 gives 2 and -0.9 gives 10.
  const double zeta = bounce >= 0 ? 1 - bounce : 1 / (1 + bounce);
  auto acc = [&](double x, double v) { return -omega * omega * x - 2 * zeta * omega * v; };
  const int steps = static_cast<int>(std::ceil(t / 2e-5));
  // At t = 0 there are no steps, so the start state comes back unchanged and the division by zero
  // is avoided.
  const double h = steps ? t / steps : 0;
  double x = x0, v = v0;
  for (int i = 0; i < steps; ++i) {
    const double k1x = v, k1v = acc(x, v);
    const double k2x = v + h / 2 * k1v, k2v = acc(x + h / 2 * k1x, v + h / 2 * k1v);
    const double k3x = v + h / 2 * k2v, k3v = acc(x + h / 2 * k2x, v + h / 2 * k2v);
    const double k4x = v + h * k3v, k4v = acc(x + h * k3x, v + h * k3v);
    x += h / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
    v += h / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
  }
  return {x, v};
}

struct SampleCase {
  float duration, bounce, x0, v0;
};

TEST(Spring, SamplesMatchAnIndependentIntegration) {
  const SampleCase cases[] = {{0.5f, 0.0f, 100.0f, 0.0f}, {0.4f, 0.3f, -50.0f, 200.0f},
                              {0.3f, 0.7f, 1.0f, 0.0f},   {0.6f, -0.5f, 20.0f, -300.0f},
                              {1.0f, -0.9f, 5.0f, 0.0f},  {0.35f, 0.0f, 0.0f, 800.0f}};
  for (const auto& c : cases) {
    // The tight tolerances keep the curves running past the last sample at 0.6 s; a curve that had
    // already ended would read as exactly zero and miss the reference.
    const MotionCurve curve = spring_start(c.duration, c.bounce, 2.0, c.x0, c.v0, 1e-5f, 1e-4f);
    // The allowed error grows with the size of the motion. The last case has no offset but a push
    // of 800 over 0.35 s, so its scale is 280 and its offset tolerance about 0.0056.
    const double scale = std::max(std::fabs(c.x0), std::fabs(c.v0) * c.duration);
    for (double tau : {0.0, 0.01, 0.05, 0.1, 0.2, 0.37, 0.6}) {
      const Reference ref = integrate(c.duration, c.bounce, c.x0, c.v0, tau);
      const CurveSample got = curve_sample(curve, 2.0 + tau);
      EXPECT_NEAR(got.offset, ref.x, 2e-5 * scale + 1e-6)
          << c.duration << "/" << c.bounce << " at " << tau;
      EXPECT_NEAR(got.velocity, ref.v, 2e-4 * scale / c.duration + 1e-5)
          << c.duration << "/" << c.bounce << " at " << tau;
    }
  }
}

TEST(Spring, RestingStartIsSettled) {
  const MotionCurve c = spring_start(0.5f, 0.2f, 5.0, 0.0f, 0.0f, kTol, kVelTol);
  EXPECT_EQ(c.kind, CurveKind::settled);
  // An end of minus infinity puts every finite time after the end.
  EXPECT_EQ(c.end, -std::numeric_limits<double>::infinity());
  const CurveSample s = curve_sample(c, 5.1);
  EXPECT_EQ(s.offset, 0.0f);
  EXPECT_EQ(s.velocity, 0.0f);
}

TEST(Spring, TinyStartEndsAtOnceAndNearUndampedIsCapped) {
  const MotionCurve tiny = spring_start(0.5f, 0.5f, 3.0, 1e-4f, 1e-4f, kTol, kVelTol);
  // Both start values are below their tolerances, so the end equals the start, and sampling there
  // gives exactly 0 and not the leftover 1e-4.
  EXPECT_EQ(tiny.end, 3.0);
  EXPECT_EQ(curve_sample(tiny, 3.0).offset, 0.0f);

  const MotionCurve loose = spring_start(0.5f, 0.9999f, 3.0, 100.0f, 0.0f, kTol, kVelTol);
  // The end is capped 120 s after the start: 3 + 120 = 123. With zero tolerances, as in the strict
  // curve, the cap is what ends the search.
  EXPECT_EQ(loose.end, 123.0);
  const MotionCurve strict = spring_start(0.5f, 0.5f, 3.0, 100.0f, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(strict.end, 123.0);
}

TEST(Spring, CriticalStartFromRestCountsItsPeak) {
  // x0 = 0 with a push: the offset first grows to a peak, so an early time is
  // never quiet even though the offset there is still small.
  const MotionCurve c = spring_start(0.5f, 0.0f, 0.0, 0.0f, 10.0f, kTol, kVelTol);
  EXPECT_EQ(c.kind, CurveKind::critical);
  // The peak lies at 1 / 12.566371, about 0.08 s, where the offset is about 0.29, far above kTol.
  EXPECT_GT(c.end, 1.0 / 12.566371);
}

TEST(Spring, SolveSpringHandlesOddSteps) {
  // The start value is 10 and the target 3. An infinite step lands on the target at rest, while a
  // NaN or negative step acts like a step of zero length.
  SpringState s =
      solve_spring(0.5f, 0.0f, 10.0f, 5.0f, 3.0f, std::numeric_limits<float>::infinity());
  EXPECT_EQ(s.value, 3.0f);
  EXPECT_EQ(s.velocity, 0.0f);
  s = solve_spring(0.5f, 0.3f, 10.0f, 5.0f, 3.0f, std::numeric_limits<float>::quiet_NaN());
  EXPECT_NEAR(s.value, 10.0f, 1e-5);
  EXPECT_NEAR(s.velocity, 5.0f, 1e-4);
  s = solve_spring(0.5f, 0.3f, 10.0f, 5.0f, 3.0f, -1.0f);
  EXPECT_NEAR(s.value, 10.0f, 1e-5);
  // One step equals sampling a curve started from the same state.
  const MotionCurve c = spring_start(0.5f, 0.3f, 0.0, 7.0f, 5.0f, 0.0f, 0.0f);
  // The offset handed to the curve above is 10 - 3 = 7, and its zero tolerances keep it from
  // ending before 0.1 s, so the two results can be compared exactly.
  s = solve_spring(0.5f, 0.3f, 10.0f, 5.0f, 3.0f, 0.1f);
  EXPECT_EQ(s.value, 3.0f + curve_sample(c, 0.1).offset);
  EXPECT_EQ(s.velocity, curve_sample(c, 0.1).velocity);
}

TEST(Spring, GpuMirrorSamplesLikeTheCurveAfterDaysOfUptime) {
  const double start = 3 * 86400.0 + 0.3125;
  for (float bounce : {0.4f, 0.0f, -0.6f}) {
    const MotionCurve c = spring_start(0.45f, bounce, start, 40.0f, -100.0f, kTol, kVelTol);
    const SpringTrack track = spring_track_from_curve(c, 7.0f);
    EXPECT_EQ(track.kind, static_cast<std::uint32_t>(c.kind));
    // Whole seconds and fraction are kept apart because a single float near 259200 moves in steps
    // of 1/64 s, about one frame at 60 Hz. The start and the sampled times are exact binary
    // fractions, which lets the test ask for equality.
    EXPECT_EQ(track.start[0], 259200.0f);
    EXPECT_EQ(track.start[1], 0.3125f);
    for (double tau : {0.0, 0.0625, 0.25, 0.5}) {
      const CurveSample want = curve_sample(c, start + tau);
      const CurveSample got = spring_track_sample(track, start + tau);
      EXPECT_EQ(got.offset, want.offset) << bounce << " " << tau;
      EXPECT_EQ(got.velocity, want.velocity);
    }
  }
}

using SpringDeathTest = ::testing::Test;

TEST(SpringDeathTest, BadConfigurationStops) {
  EXPECT_DEATH(spring_validate(0.0f, 0.0f), "spring duration must be positive seconds");
  EXPECT_DEATH(spring_validate(10000.0f, 0.0f), "spring duration must be positive seconds");
  EXPECT_DEATH(spring_validate(std::nanf(""), 0.0f), "spring duration must be positive seconds");
  // The pattern is a regular expression, hence the escaped brackets. Both ends are excluded: in
  // the mapping used by integrate, bounce 1 gives zero damping and -1 divides by zero.
  EXPECT_DEATH(spring_validate(0.5f, 1.0f), "spring bounce must be in \\(-1, 1\\)");
  EXPECT_DEATH(spring_validate(0.5f, -1.0f), "spring bounce must be in \\(-1, 1\\)");
  // Returning normally is the check here, since a stop would end the whole test program.
  spring_validate(0.5f, 0.99f);
}

}  // namespace
}  // namespace oskel
