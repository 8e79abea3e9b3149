/*
 * Moves a window rectangle's four values to a target on a spring, keeping no state between calls.
 * Starting a transition builds a record, which the sampling function then reads at a given time. A
 * start also samples the transition still running, so a new target midway keeps the current values
 * and speeds.
 */
#include "oskel-tooling/window_rect_transition.h"

#include <algorithm>
#include <cmath>

#include "oskel-motion/spring.h"

namespace oskel {

WindowRectSample window_rect_transition_at(const WindowRectTransition& transition, double t) {
  WindowRectSample sample;
  // Written as a negation so that a NaN time also lands on the target.
  if (!transition.spring || !(t < transition.end_time)) {
    sample.values = transition.target;
    return sample;
  }
  const auto elapsed = static_cast<float>(std::max(t - transition.start_time, 0.0));
  for (int i = 0; i < 4; ++i) {
    const SpringState state = solve_spring(
        transition.spring->duration, transition.spring->bounce, transition.start_values[i],
        transition.start_velocities[i], transition.target[i], elapsed);
    sample.values[i] = state.value;
    sample.velocities[i] = state.velocity;
  }
  return sample;
}

WindowRectTransition start_window_rect_transition(
    const std::optional<WindowRectTransition>& running, const std::optional<SpringSpec>& spring,
    const std::array<float, 4>& current, const std::array<float, 4>& target, double t) {
  WindowRectSample start{current, {}};
  // The running transition wins over current, which counts only when there is none.
  if (running) start = window_rect_transition_at(*running, t);
  WindowRectTransition transition{.start_time = t,
                                  .start_values = start.values,
                                  .start_velocities = {},
                                  .target = target,
                                  .end_time = t,
                                  .spring = spring};
  // Here end_time is still t, so sampling from t onwards gives the target at once.
  if (!spring) return transition;
  double settle = 0;
  for (int i = 0; i < 4; ++i) {
    const MotionCurve curve =
        spring_start(spring->duration, spring->bounce, 0.0, start.values[i] - target[i],
                     start.velocities[i], 0.25f, 2.5f);
    // A component at rest settles at minus infinity: it adds nothing.
    if (std::isfinite(curve.end) && curve.end > settle) settle = curve.end;
  }
  transition.start_velocities = start.velocities;
  // The slowest component sets the end: 0.2, 0.35 and two at rest give t + 0.35.
  transition.end_time = t + static_cast<double>(static_cast<float>(settle));
  return transition;
}

}  // namespace oskel
