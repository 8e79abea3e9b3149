#pragma once
// The running curve of one animated lane: its offset from the lane's target as
// a function of time, started from a Transition so that value and velocity
// never jump when a new target arrives.

#include <array>
#include <cstdint>

namespace oskel {

enum class EasingKind : std::uint8_t { linear = 0, cubic_bezier = 1, steps = 2, linear_points = 3 };
enum class StepPosition : std::uint8_t {
  jump_start = 0,
  jump_end = 1,
  jump_none = 2,
  jump_both = 3
};

using EasePoint = std::array<float, 2>;

// A plain value copied into curves. Point lists are static data that outlive
// every curve that refers to them.
struct Easing {
  EasingKind kind = EasingKind::linear;
  StepPosition step_position = StepPosition::jump_start;
  std::uint16_t step_count = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const EasePoint* points = nullptr;
  std::uint32_t point_count = 0;

  // By value, as its kind reads it: linear carries nothing, a Bézier its four
  // numbers, steps their count and position, a point list its points in
  // order (two tables with the same points are the same easing).
  bool operator==(const Easing& other) const;
};

Easing easing_linear();
Easing easing_cubic_bezier(float x1, float y1, float x2, float y2);
Easing easing_steps(std::uint16_t count, StepPosition position);
Easing easing_linear_points(const EasePoint* points, std::uint32_t count);
// The ease-in-out that reduced motion and oscillating loops use.
Easing easing_ease_in_out();

enum class TransitionKind : std::uint32_t {
  spring = 0,
  tween = 1,
  decay = 2,
  instant = 3,
  hermite = 4
};

// p0: duration (spring, tween, Hermite) or decay rate; p1: bounce (spring) or
// end velocity (Hermite); a tween's easing takes the place of p1.
struct Transition {
  TransitionKind kind = TransitionKind::instant;
  float p0 = 0;
  float p1 = 0;
  Easing easing;

  bool operator==(const Transition&) const = default;
};

Transition transition_spring(float duration, float bounce);
Transition transition_tween(float duration, Easing easing);
Transition transition_decay(float rate);
Transition transition_instant();
Transition transition_hermite(float duration, float end_velocity);

enum class CurveKind : std::uint8_t {
  settled = 0,
  underdamped = 1,
  critical = 2,
  overdamped = 3,
  decay = 4,
  tween = 5,
  hermite = 6,
};

struct MotionCurve {
  Easing easing;
  double start = 0;
  double end = -__builtin_inf();
  std::array<float, 6> p{};
  CurveKind kind = CurveKind::settled;
};

struct CurveSample {
  float offset = 0;
  float velocity = 0;
};

struct EaseSample {
  float value = 0;
  float slope = 0;
};

MotionCurve curve_settled();
MotionCurve curve_start(const Transition& transition, double t0, float x0, float vel0,
                        float value_tolerance, float velocity_tolerance);
CurveSample curve_sample(const MotionCurve& curve, double t);

EaseSample easing_eval(const Easing& easing, float u);
EaseSample cubic_bezier_ease(float x1, float y1, float x2, float y2, float u);
float steps_ease(std::uint16_t count, StepPosition position, float u);
EaseSample linear_points_ease(const EasePoint* points, std::uint32_t count, float u);

}  // namespace oskel
