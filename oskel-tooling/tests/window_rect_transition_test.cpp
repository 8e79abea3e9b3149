// A headless window's size moving along a spring, and a resize that
// interrupts a running one.

#include "oskel-tooling/window_rect_transition.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

TEST(WindowRectTransition, StartsAtRestOrFromTheRunningSpring) {
  const SpringSpec spring{0.3f, 0.0f};
  const std::array<float, 4> small{0, 0, 400, 300}, large{0, 0, 800, 600};
  const auto first = start_window_rect_transition(std::nullopt, spring, small, large, 1.0);
  EXPECT_EQ(first.start_values, small);
  EXPECT_EQ(first.start_velocities, (std::array<float, 4>{}));
  EXPECT_GT(first.end_time, 1.0);
  EXPECT_LE(first.end_time, 121.0);
  const auto mid = window_rect_transition_at(first, 1.1);
  EXPECT_GT(mid.values[2], 400);
  EXPECT_LT(mid.values[2], 800);
  EXPECT_GT(mid.velocities[2], 0);
  // Past the end: the target exactly, at rest.
  const auto done = window_rect_transition_at(first, first.end_time);
  EXPECT_EQ(done.values, large);
  EXPECT_EQ(done.velocities, (std::array<float, 4>{}));

  // Interrupted at 1.1 s: from the running value and speed, not its target.
  const auto second = start_window_rect_transition(first, spring, large, small, 1.1);
  EXPECT_EQ(second.start_values, mid.values);
  EXPECT_EQ(second.start_velocities, mid.velocities);
  EXPECT_EQ(second.target, small);

  // Already there and at rest: settled at once.
  const auto still = start_window_rect_transition(std::nullopt, spring, small, small, 2.0);
  EXPECT_EQ(still.end_time, 2.0);
  // No spring: the next frame shows the target, and nothing moves.
  const auto jump = start_window_rect_transition(first, std::nullopt, small, large, 1.05);
  EXPECT_EQ(jump.end_time, 1.05);
  EXPECT_EQ(jump.start_velocities, (std::array<float, 4>{}));
  EXPECT_EQ(window_rect_transition_at(jump, 1.05).values, large);
}

}  // namespace
}  // namespace oskel
