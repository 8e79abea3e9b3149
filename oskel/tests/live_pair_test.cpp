/*
 * Steps a cached four-float value towards its target and checks the value, the changed flag and
 * the animating flag. Times are passed in as plain numbers, so no clock is involved.
 */
#include "oskel/live_pair.h"

#include <gtest/gtest.h>

#include <cmath>

namespace oskel {
namespace {

TEST(LivePair, NoEasingJumpsAndReportsOneChange) {
  LivePairCache cache;
  const LivePairEasing none{true, {0, 0, 0, 0}, 0};
  auto first = live_pair_step(cache, none, {1, 2, 3, 4}, 0, 5);
  EXPECT_TRUE(first.changed);
  EXPECT_FALSE(first.animating);
  EXPECT_EQ(first.value, (std::array<float, 4>{1, 2, 3, 4}));
  // Same target again, so nothing is reported.
  EXPECT_FALSE(live_pair_step(cache, none, {1, 2, 3, 4}, 0, 6).changed);
}

TEST(LivePair, EasesLinearlyUntilTheDuration) {
  LivePairCache cache;
  const LivePairEasing ease{true, {0, 0, 0, 0}, 0.2};
  auto half = live_pair_step(cache, ease, {1, 1, 1, 1}, 0.0, 0.1);
  EXPECT_TRUE(half.animating);
  for (float v : half.value) EXPECT_FLOAT_EQ(v, 0.5f);
  // Going back in time gives the start value, so the blend follows the time passed in, not the
  // previous step.
  EXPECT_EQ(live_pair_step(cache, ease, {1, 1, 1, 1}, 0.0, 0.0).value,
            (std::array<float, 4>{0, 0, 0, 0}));
  auto done = live_pair_step(cache, ease, {1, 1, 1, 1}, 0.0, 0.2);
  EXPECT_FALSE(done.animating);
  EXPECT_EQ(done.value, (std::array<float, 4>{1, 1, 1, 1}));
}

TEST(LivePair, BlendsStayFiniteFloats) {
  LivePairCache cache;
  const float big = 3.0e38f;
  // Adding big to itself would overflow a float; a NaN start and a negative zero must both come
  // out as plain zero.
  const LivePairEasing ease{true, {big, -big, NAN, -0.0f}, 1.0};
  auto step = live_pair_step(cache, ease, {big, -big, 0, 0}, 0, 0.5);
  EXPECT_EQ(step.value[0], big);
  EXPECT_EQ(step.value[2], 0.0f);
  EXPECT_FALSE(std::signbit(step.value[3]));
}

}  // namespace
}  // namespace oskel
