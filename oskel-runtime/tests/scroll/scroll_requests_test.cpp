// The arithmetic of programmatic scrolling: reveal paths of keyed targets,
// caret reveals, scroll to end, pages and the animated scroll-to velocity.

#include "scroll/scroll_requests.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

TEST(ScrollRequests, KeyedTargetDropsUnkeyedSegments) {
  EXPECT_EQ(keyed_target_reveal_path("/#0/main/#2/list", "row-5"), "/main/list/row-5");
  EXPECT_EQ(keyed_target_reveal_path("/#0/#1", "row-5"), "row-5");
  EXPECT_EQ(keyed_target_reveal_path("", "row-5"), "row-5");
}

TEST(ScrollRequests, CaretRevealKeepsTheMarginInView) {
  // A 10 pt caret in 100 pt with margin 20: visible from 20 to 70.
  EXPECT_FALSE(caret_reveal_delta(20, 10, 100, 20));
  EXPECT_FALSE(caret_reveal_delta(70, 10, 100, 20));
  EXPECT_EQ(caret_reveal_delta(75, 10, 100, 20), 5.0f);
  EXPECT_EQ(caret_reveal_delta(5, 10, 100, 20), -15.0f);
  // A margin larger than half the room left shrinks to it.
  EXPECT_FALSE(caret_reveal_delta(45, 10, 100, 80));
}

TEST(ScrollRequests, ScrollToEndJumpsThenAnimatesTheLastTwoViewports) {
  EXPECT_EQ(scroll_to_end_start(0, 5000, 400, true, false, false), 4200.0);
  EXPECT_EQ(scroll_to_end_start(4900, 5000, 400, true, false, false), 4900.0);
  EXPECT_FALSE(scroll_to_end_start(4999.6, 5000, 400, true, false, false));
  EXPECT_FALSE(scroll_to_end_start(0, 5000, 400, true, true, false));
  EXPECT_FALSE(scroll_to_end_start(0, 5000, 400, true, false, true));
  EXPECT_FALSE(scroll_to_end_start(0, 5000, 400, false, false, false));
}

TEST(ScrollRequests, PagesStayWithinTheRangeAndPinOnlyAtTheEnd) {
  EXPECT_EQ(page_offset(100, 400, -1, 5000), 0.0);
  EXPECT_EQ(page_offset(100, 400, 2, 5000), 820.0);
  EXPECT_EQ(page_offset(4900, 400, 1, 5000), 5000.0);
  EXPECT_FALSE(pinned_after_scroll(true, 0, 5000));
  EXPECT_TRUE(pinned_after_scroll(true, 4999.6, 5000));
  EXPECT_FALSE(pinned_after_scroll(false, 5000, 5000));
}

TEST(ScrollRequests, VelocityTowardsTheTargetIsLimited) {
  // 100 pt before the target with a 0.5 s spring: at most 2π / 0.5 × 100.
  const float limit = 6.2831855f / 0.5f * 100;
  EXPECT_FLOAT_EQ(limit_scroll_velocity(5000, 0, 100, 0.5f), limit);
  EXPECT_FLOAT_EQ(limit_scroll_velocity(-5000, 200, 100, 0.5f), -limit);
  EXPECT_EQ(limit_scroll_velocity(500, 0, 100, 0.5f), 500);
  // Pointing away: kept.
  EXPECT_EQ(limit_scroll_velocity(-5000, 0, 100, 0.5f), -5000);
}

}  // namespace
}  // namespace oskel
