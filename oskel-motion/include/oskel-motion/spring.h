#pragma once
// Springs given by a duration and a bounce, solved once in closed form when
// they start and sampled with the deterministic math of motion_math.h.

#include <array>
#include <cstddef>
#include <cstdint>

#include "oskel-motion/curve.h"

namespace oskel {

struct SpringCoefficients {
  std::array<float, 4> abcd{};
  std::array<float, 2> rates{};
  CurveKind kind = CurveKind::settled;
};

// Closed-form coefficients for an offset x0 from the goal and a velocity vel0
// (single precision, the order of operations fixed for the GPU's sake).
SpringCoefficients spring_coefficients(float duration, float bounce, float x0, float vel0);

// The spring part of a MotionCurve, with its settle time searched in double
// precision against the given tolerances. The caller validates the parameters.
MotionCurve spring_start(float duration, float bounce, double start, float x0, float vel0,
                         float value_tolerance, float velocity_tolerance);

// Offset and velocity of spring coefficients after tau seconds.
CurveSample spring_eval(const SpringCoefficients& spring, float tau);

struct SpringState {
  float value = 0;
  float velocity = 0;
};

// The state after one step of tau seconds, for code that integrates in fixed steps.
SpringState solve_spring(float duration, float bounce, float value, float velocity, float goal,
                         float tau);

// Configuration turned into a spring is checked here; bad values stop the program.
void spring_validate(float duration, float bounce);

// GPU mirror of a spring curve (storage-buffer layout, little-endian).
struct SpringTrack {
  std::array<float, 4> abcd{};
  std::array<float, 2> rates{};
  float goal = 0;
  std::uint32_t kind = 0;
  std::array<float, 2> start{};  // whole seconds, then the fraction
  float duration = 0;            // end time minus start time
  float pad = 0;
};
static_assert(sizeof(SpringTrack) == 48);
static_assert(offsetof(SpringTrack, rates) == 16);
static_assert(offsetof(SpringTrack, goal) == 24);
static_assert(offsetof(SpringTrack, kind) == 28);
static_assert(offsetof(SpringTrack, start) == 32);
static_assert(offsetof(SpringTrack, duration) == 40);

// The tracks that move the records tied to one node.
struct SpringNode {
  SpringTrack x;                   // x offset
  SpringTrack y;                   // y offset
  SpringTrack opacity{.goal = 1};  // clamped to [0, 1] before it scales the colours
};
static_assert(sizeof(SpringNode) == 144);
static_assert(offsetof(SpringNode, y) == 48);
static_assert(offsetof(SpringNode, opacity) == 96);

SpringTrack spring_track_from_curve(const MotionCurve& curve, float goal);
// CPU twin of the shader's sampler, used to check the mirror layout.
CurveSample spring_track_sample(const SpringTrack& track, double now);

}  // namespace oskel
