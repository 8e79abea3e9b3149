// Turns: recording turned nodes, composing nested turns and bringing a
// node's clip back into window space.

#include "oskel-runtime/turn.h"

#include <gtest/gtest.h>

#include <numbers>

#include "oskel-runtime/paint_state.h"

namespace oskel {
namespace {

constexpr float kQuarter = std::numbers::pi_v<float> / 2;

void expect_near(const Vec4& a, const Vec4& b) {
  EXPECT_NEAR(a.x, b.x, 1e-3f);
  EXPECT_NEAR(a.y, b.y, 1e-3f);
  EXPECT_NEAR(a.z, b.z, 1e-3f);
  EXPECT_NEAR(a.w, b.w, 1e-3f);
}

TEST(Turn, QuarterTurnMapsTheClipAboutThePivotAndCutsByTheTurnsClip) {
  std::vector<Turn> turns;
  const TurnState s = apply_turn_rotation(
      turns, 0, true, {{0, 0, 100, 50}, {50, 25}, {-10, -10, 200, 60}}, kQuarter);
  ASSERT_TRUE(s.turn);
  EXPECT_EQ(s.turn_index, 1u);
  ASSERT_EQ(turns.size(), 1u);
  std::vector<NodePaintState> states(2);
  states[1].clip = {0, 0, 100, 50};
  states[1].turn_index = 1;
  // (25, -25, 75, 75) cut by the turn's clip (-10, -10, 200, 60).
  expect_near(node_turn_clip(1, states, turns), {25, -10, 75, 60});
  // Inside no clip the mapped box shows whole.
  turns[0].clip = kUnboundedClip;
  states[1].clip = {0, 0, 100, 50};
  expect_near(node_turn_clip(1, states, turns), {25, -25, 75, 75});
  turns[0].clip = {-10, -10, 200, 60};
  // An unbounded recorded clip answers the turn's clip exactly.
  states[1].clip = kUnboundedClip;
  EXPECT_EQ(node_turn_clip(1, states, turns), (Vec4{-10, -10, 200, 60}));
  // A recorded clip that is not a number cuts nothing: the turn's clip holds.
  for (const Vec4& clip : {Vec4{NAN, NAN, NAN, NAN}, Vec4{0, 0, NAN, 50}}) {
    states[1].clip = clip;
    EXPECT_EQ(node_turn_clip(1, states, turns), (Vec4{-10, -10, 200, 60}));
  }
}

TEST(Turn, NestedTurnsComposeAndKeepTheirOwnAngle) {
  std::vector<Turn> turns;
  const float a30 = std::numbers::pi_v<float> / 6, a60 = std::numbers::pi_v<float> / 3;
  const TurnState outer = apply_turn_rotation(turns, 0, true, {{}, {0, 0}, kUnboundedClip}, a30);
  const TurnState inner =
      apply_turn_rotation(turns, outer.turn_index, true, {{}, {0, 0}, kUnboundedClip}, a60);
  ASSERT_TRUE(inner.turn);
  EXPECT_EQ(inner.turn_index, 2u);
  EXPECT_NEAR(inner.turn->matrix[0], 0, 1e-6f);
  EXPECT_NEAR(inner.turn->matrix[1], -1, 1e-6f);
  EXPECT_NEAR(inner.turn->matrix[2], 1, 1e-6f);
  EXPECT_NEAR(inner.turn->matrix[3], 0, 1e-6f);
  EXPECT_FLOAT_EQ(inner.turn->angle, a60);
  // Unturned children keep their parent's turn and leave the list alone.
  const TurnState child = apply_turn_rotation(turns, inner.turn_index, false, {}, 0);
  EXPECT_EQ(child.turn_index, 2u);
  EXPECT_EQ(turns.size(), 2u);
  EXPECT_FALSE(apply_turn_rotation(turns, 0, false, {}, 0).turn);
}

TEST(Turn, ClipWithoutACurrentTurn) {
  std::vector<Turn> turns;
  std::vector<NodePaintState> states(1);
  states[0].clip = {1, 2, 3, 4};
  EXPECT_EQ(node_turn_clip(0, states, turns), (Vec4{1, 2, 3, 4}));
  states[0].turn_index = 5;  // stale: past the list
  EXPECT_EQ(node_turn_clip(0, states, turns), (Vec4{1, 2, 3, 4}));
  EXPECT_EQ(node_turn_clip(3, states, turns), kUnboundedClip);
  EXPECT_EQ(node_turn_clip(std::nullopt, states, turns), kUnboundedClip);
}

TEST(Turn, OnlyFiniteNonZeroAnglesTurn) {
  EXPECT_FALSE(turn_angle_applies(0));
  EXPECT_FALSE(turn_angle_applies(1e-7f));
  EXPECT_FALSE(turn_angle_applies(INFINITY));
  EXPECT_FALSE(turn_angle_applies(NAN));
  EXPECT_TRUE(turn_angle_applies(-0.01f));
}

}  // namespace
}  // namespace oskel
