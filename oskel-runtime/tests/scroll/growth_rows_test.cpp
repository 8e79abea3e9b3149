// Growth rows under a scroll viewport, through real frames on the virtual
// clock: follower steps, landings, collapses, the animated scroll range, the
// tail a viewport springs back to, compensation, and the painted offset of a
// viewport pinned to its end.

#include "scroll/growth_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

#include "hub_fixture.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/scroll_motion.h"
#include "oskel-runtime/wheel_routing.h"
#include "scroll/bottom_pinning.h"
#include "scroll/scroll_anchoring.h"

namespace oskel {
namespace {

// A 400 pt viewport over a growth stack of `rows` rows of 40 pt; the first
// commit gives every row a follower resting at its laid-out 40 pt.
struct GrowthFixture : HubFixture {
  explicit GrowthFixture(bool pinned = false, int rows = 20) : rows(rows) {
    core().frame.view = [pinned, rows](Cx&) {
      Element stack = Element().key("stack").width(300).column().growth(GrowthSpec{});
      for (int i = 0; i < rows; ++i) {
        stack = std::move(stack).child(Element().key("row" + std::to_string(i)).size(300, 40));
      }
      Element list = Element().key("list").width(300).height(400).column();
      list = pinned ? std::move(list).scroll_pinned_to_end() : std::move(list).scroll();
      return Element().key("root").fill().child(std::move(list).child(std::move(stack)));
    };
    core().tree.dirty = 1;
    frame();
  }
  void frame(double dt = 1.0 / 60) { frame_tick(core(), 0, dt); }
  uint32_t index(const std::string& key) { return *find_live_node_by_key(core(), key); }
  NodeId row_id(int i) { return core().tree.nodes[index("row" + std::to_string(i))].node_id; }
  GrowthState& state() {
    return core().scroll.growth.states[core().tree.nodes[index("stack")].node_id];
  }
  ScrollFollower& follower(int i) { return core().scroll.growth.followers[row_id(i)]; }
  ViewportScroll& scroll() { return viewport_scroll_entry(core(), index("list")); }
  // Runs frames until the rows rest (at most ten seconds).
  void settle() {
    for (int i = 0; i < 600 && step_scroll_followers(core(), 1.0f / 60); ++i) {
    }
  }
  int rows;
};

TEST(GrowthRows, AWindowWithoutGrowthElementsKeepsItsRemainder) {
  HubFixture f;
  f.core().scroll.growth.remainder = 0.002f;
  EXPECT_FALSE(step_scroll_followers(f.core(), 1.0f / 100));
  EXPECT_EQ(f.core().scroll.growth.remainder, 0.002f);
}

TEST(GrowthRows, TheScrollRangeFollowsTheAnimatedRows) {
  GrowthFixture f;
  const uint32_t list = f.index("list");
  EXPECT_DOUBLE_EQ(vertical_scroll_range(f.core(), list), 400);
  // Lead, base and spacing count; a row without a follower does not.
  GrowthState& g = f.state();
  g.lead = 8;
  g.base = 2;
  g.spacing = 4;
  f.follower(19).value = 10;
  f.core().scroll.growth.followers.erase(f.row_id(18));
  // 18 rows of 40, one of 10, 18 gaps of 4, lead 8, base 2.
  EXPECT_DOUBLE_EQ(*stacked_rows_extent(f.core(), f.index("stack")), 720 + 10 + 72 + 10);
  EXPECT_DOUBLE_EQ(vertical_scroll_range(f.core(), list), 812 - 400);
  EXPECT_FALSE(stacked_rows_extent(f.core(), f.index("row0")));
}

TEST(GrowthRows, ARowGrowsTowardsItsNewSizeAndCountsOnlyGrowth) {
  GrowthFixture f;
  scalar_spring_retarget(f.follower(19), 80);
  scalar_spring_retarget(f.follower(0), 20);
  EXPECT_TRUE(step_scroll_followers(f.core(), 1.0f / 60));
  EXPECT_TRUE(f.state().growing);
  EXPECT_TRUE(f.state().busy);
  const float first = f.follower(19).value;
  EXPECT_GT(first, 40);
  EXPECT_LT(first, 80);
  f.settle();
  EXPECT_NEAR(f.follower(19).value, 80, 1.0 / 128);
  EXPECT_NEAR(f.follower(0).value, 20, 1.0 / 128);
  EXPECT_FALSE(f.state().growing);
  EXPECT_FALSE(f.state().busy);
  // The shrinking row adds nothing to what scrolling has to absorb.
  EXPECT_NEAR(f.state().consumed_growth, 40, 0.02);
}

// The last row of a list kept at its end is content streaming in: its
// follower is pinned and learns how fast its goal runs ahead. Other rows,
// rows of a list that does not pin, and a list scrolled away from its end
// are not pinned.
TEST(GrowthRows, TheLastRowOfAListKeptAtItsEndIsPinnedAndLearnsItsGoalsSpeed) {
  for (const bool pinned : {true, false}) {
    SCOPED_TRACE(pinned);
    GrowthFixture f(pinned);
    f.scroll().pinned_to_end = true;
    step_scroll_followers(f.core(), 1.0f / 60);
    EXPECT_EQ(f.follower(19).pinned, pinned ? 1 : 0);
    EXPECT_EQ(f.follower(18).pinned, 0);
    scalar_spring_retarget(f.follower(19), 60);
    EXPECT_EQ(f.follower(19).goal_speed > 0, pinned);
    f.scroll().pinned_to_end = false;
    step_scroll_followers(f.core(), 1.0f / 60);
    EXPECT_EQ(f.follower(19).pinned, 0);
  }
}

TEST(GrowthRows, ARowWithoutAUsableSizeCountsAsEmpty) {
  GrowthFixture f;
  f.core().tree.nodes[f.index("row3")].window_rect[3] = std::numeric_limits<float>::quiet_NaN();
  f.core().tree.nodes[f.index("row4")].window_rect[3] = -1000;
  sync_growth_rows(f.core(), false, false);
  EXPECT_EQ(f.follower(3).goal, 0);
  EXPECT_EQ(f.follower(4).goal, 0);
  f.settle();
  // The stack still spans its laid-out 800: what the rows lack shows as gaps.
  EXPECT_NEAR(*stacked_rows_extent(f.core(), f.index("stack")), 800, 0.02);
}

TEST(GrowthRows, PendingRetargetsWaitForTheirTime) {
  GrowthFixture f;
  GrowthState& g = f.state();
  g.pending_retargets[f.row_id(3)] = 100;
  g.retarget_time = f.core().frame.frame_clock + 10;
  step_scroll_followers(f.core(), 1.0f / 60);
  EXPECT_EQ(f.follower(3).goal, 40);
  EXPECT_TRUE(g.growing);  // a waiting retarget counts as growth to come
  g.retarget_time = f.core().frame.frame_clock - 1;
  step_scroll_followers(f.core(), 1.0f / 60);
  EXPECT_EQ(f.follower(3).goal, 100);
  EXPECT_TRUE(g.pending_retargets.empty());
}

TEST(GrowthRows, ADueCollapseShrinksTheRowAwayAndDropsItsFollower) {
  for (const bool instant : {false, true}) {
    GrowthFixture f;
    f.core().scroll.growth.instant = instant;
    GrowthState& g = f.state();
    g.scheduled_collapses[f.row_id(5)] = f.core().frame.frame_clock;        // due
    g.scheduled_collapses[f.row_id(6)] = f.core().frame.frame_clock + 100;  // not yet
    step_scroll_followers(f.core(), 1.0f / 60);
    if (!instant) {
      EXPECT_TRUE(f.core().scroll.growth.followers.contains(f.row_id(5)));
      EXPECT_LT(f.follower(5).value, 40);
      f.settle();
    }
    EXPECT_FALSE(f.core().scroll.growth.followers.contains(f.row_id(5))) << instant;
    EXPECT_FALSE(g.scheduled_collapses.contains(f.row_id(5)));
    EXPECT_EQ(f.follower(6).value, 40);
    EXPECT_TRUE(g.scheduled_collapses.contains(f.row_id(6)));
  }
}

// A row collapsing away under a header that a pending request holds gives
// the request the room the row gave up, so the header keeps its place.
TEST(GrowthRows, ACollapsingRowMovesTheRequestsHoldingItsHeader) {
  GrowthFixture f;
  const std::string header = f.core().tree.nodes[f.index("row5")].path;
  const auto request = [&](std::string stuck) {
    ScrollRequest r;
    r.target = "row5";
    r.viewport = f.core().tree.nodes[f.index("list")].path;
    r.stuck_header = std::move(stuck);
    r.distance = 50;
    return r;
  };
  f.core().scroll.requests = {request(header), request("elsewhere")};
  f.core().scroll.growth.instant = false;
  f.state().scheduled_collapses[f.row_id(5)] = f.core().frame.frame_clock;
  step_scroll_followers(f.core(), 1.0f / 60);
  const float shrunk = 40 - f.follower(5).value;
  ASSERT_GT(shrunk, 0);
  EXPECT_FLOAT_EQ(f.core().scroll.requests[0].distance, 50 + shrunk);
  EXPECT_EQ(f.core().scroll.requests[1].distance, 50);
  EXPECT_EQ(f.core().scroll.growth.row_headers.at(f.row_id(5)), header);
  f.settle();
  EXPECT_NEAR(f.core().scroll.requests[0].distance, 90, 0.02);
  EXPECT_FALSE(f.core().scroll.growth.exit_factors.contains(f.row_id(5)));
}

TEST(GrowthRows, RowSlidesShrinkWhenTheRowMovesAgainstThemAndSettleOnTheSpring) {
  ScrollFollower follower;
  follower.value = 20;
  std::vector<FollowerOffset> slides{{true, 0, 7, -10, 0}, {true, 0, 8, -10, 0}};
  // The row grew from 10 to 20 this frame, 20 since the slide was anchored:
  // against the offset, which keeps half and is not stepped.
  EXPECT_TRUE(step_row_slides(slides, 7, 10, follower, GrowthSpec{}, 4));
  EXPECT_FLOAT_EQ(slides[0].offset, -5);
  EXPECT_EQ(slides[0].anchor, 10);
  EXPECT_EQ(slides[1].offset, -10);  // another row's slide waits
  // Once no longer re-anchored, the offset springs back; a second settles it.
  slides[0].reanchored = false;
  EXPECT_TRUE(step_row_slides(slides, 7, 20, follower, GrowthSpec{}, 60));
  EXPECT_GT(slides[0].offset, -5);
  EXPECT_FALSE(step_row_slides(slides, 7, 20, follower, GrowthSpec{}, 240));
  ASSERT_EQ(slides.size(), 1u);
  EXPECT_EQ(slides[0].item, 8u);
}

TEST(GrowthRows, ALandingMovesAnUnpinnedViewportButNotAPinnedOne) {
  for (const bool pinned : {false, true}) {
    GrowthFixture f(pinned);
    ViewportScroll& s = f.scroll();
    s.pinned_to_end = false;
    s.y = 100;
    s.y_max = 110;
    if (pinned) {
      s.pinned_to_end = true;
      s.y = 400;
      s.y_max = 400;
    }
    ScrollRequest request;
    request.target = "row10";
    request.viewport = f.core().tree.nodes[f.index("list")].path;
    request.distance = 50;
    f.core().scroll.requests.push_back(request);
    f.follower(2).total = 30;
    step_scroll_followers(f.core(), 1.0f / 60);
    EXPECT_EQ(f.follower(2).total, 0);
    if (pinned) {
      EXPECT_EQ(s.y, 400);
      EXPECT_EQ(f.core().scroll.requests[0].distance, 50);
    } else {
      EXPECT_EQ(s.y, 130);
      EXPECT_EQ(s.y_max, 130);
      // The request aims below the row, so it is not shortened; one at or
      // above the row is.
      EXPECT_EQ(f.core().scroll.requests[0].distance, 50);
      f.core().scroll.requests[0].target = "row1";
      f.follower(2).total = 30;
      step_scroll_followers(f.core(), 1.0f / 60);
      EXPECT_EQ(f.core().scroll.requests[0].distance, 20);
    }
  }
}

TEST(GrowthRows, ReorderOffsetsAreReadOnlyForRowsOfAGrowthElement) {
  GrowthFixture f;
  const NodeList& nodes = f.core().tree.nodes;
  f.state().reorder_offsets[f.row_id(4)] = -48;
  EXPECT_EQ(row_reorder_offset(f.core(), nodes, f.index("row4")), -48);
  EXPECT_EQ(row_reorder_offset(f.core(), nodes, f.index("row5")), 0);
  EXPECT_EQ(row_reorder_offset(f.core(), nodes, 0), 0);  // the root
  EXPECT_EQ(row_reorder_offset(f.core(), nodes, f.index("stack")),
            0);  // parent is no growth element
  EXPECT_THROW(row_reorder_offset(f.core(), nodes, static_cast<uint32_t>(nodes.size())),
               std::out_of_range);
}

TEST(GrowthRows, EndChildIsTheGrowthChildElseTheLowestChildLaterOnTies) {
  GrowthFixture f;
  EXPECT_EQ(end_child(f.core(), f.index("list")), f.index("stack"));
  EXPECT_EQ(growth_child(f.core(), f.index("list")), f.index("stack"));
  // Rows of equal bottoms side by side: the later one ends the content.
  HubFixture h;
  h.core().frame.view = [](Cx&) {
    return Element().key("root").fill().child(Element()
                                                  .key("list")
                                                  .size(300, 100)
                                                  .row()
                                                  .scroll()
                                                  .child(Element().key("a").size(100, 300))
                                                  .child(Element().key("b").size(100, 300))
                                                  .child(Element().key("c").size(100, 200)));
  };
  h.core().tree.dirty = 1;
  frame_tick(h.core(), 0, 1.0 / 60);
  const uint32_t list = *find_live_node_by_key(h.core(), "list");
  EXPECT_EQ(end_child(h.core(), list), find_live_node_by_key(h.core(), "b"));
  EXPECT_FALSE(growth_child(h.core(), list));
  EXPECT_EQ(nearest_vertical_viewport(h.core(), "c"), list);
  EXPECT_FALSE(nearest_vertical_viewport(h.core(), "root"));
}

// A pinned list whose rows a test resizes, adds and removes between commits.
struct LiveRows : HubFixture {
  std::vector<float> heights = std::vector<float>(12, 40.0f);
  LiveRows() {
    core().frame.view = [this](Cx&) {
      Element stack = Element().key("stack").width(300).column().gap(4).padding(8).growth({});
      for (size_t i = 0; i < heights.size(); ++i) {
        stack =
            std::move(stack).child(Element().key("row" + std::to_string(i)).size(300, heights[i]));
      }
      return Element().key("root").fill().child(
          Element().key("list").width(300).height(400).column().scroll_pinned_to_end().child(
              std::move(stack)));
    };
    core().tree.dirty = 1;
    frame();
    viewport_scroll_entry(core(), list()).pinned_to_end = true;
    frame();
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  void recommit() {
    core().tree.dirty = 1;
    frame();
  }
  uint32_t list() { return *find_live_node_by_key(core(), "list"); }
  ViewportScroll& scroll() { return viewport_scroll_entry(core(), list()); }
};

TEST(GrowthScroll, APinnedListFollowsItsRowsAsTheyGrowInsteadOfJumping) {
  LiveRows f;
  // 12 rows of 40, 11 gaps of 4, padding 8 above and below: 540 in 400.
  EXPECT_DOUBLE_EQ(f.scroll().y, 140);
  const GrowthState& g = f.core().scroll.growth.states.begin()->second;
  EXPECT_FLOAT_EQ(g.lead, 8);
  EXPECT_FLOAT_EQ(g.base, 8);
  EXPECT_FLOAT_EQ(g.spacing, 4);

  f.heights.back() = 120;  // the last row grows by 80
  f.recommit();
  const double first = f.scroll().y;
  EXPECT_GT(first, 140);
  EXPECT_LT(first, 210);
  double last = first;
  for (int i = 0; i < 120; ++i) {
    f.frame();
    EXPECT_GE(f.scroll().y, last);  // it only ever moves on towards the end
    last = f.scroll().y;
  }
  EXPECT_NEAR(f.scroll().y, 220, 0.01);
  EXPECT_TRUE(f.scroll().pinned_to_end);

  // A row that joins grows in from nothing; one that leaves takes its
  // follower with it.
  f.heights.push_back(60);
  f.recommit();
  EXPECT_LT(f.scroll().y, 280);
  for (int i = 0; i < 120; ++i) f.frame();
  EXPECT_NEAR(f.scroll().y, 284, 0.01);
  f.heights.resize(5);
  f.recommit();
  EXPECT_EQ(f.core().scroll.growth.followers.size(), 5u);
}

TEST(GrowthScroll, AnInstantCommitShowsRowsAtTheirSizeAndAGoneStackLeavesNoState) {
  LiveRows f;
  f.heights.back() = 120;
  WindowRequests requests;
  requests.instant = true;
  run_commit(f.core(), f.core().frame.view, requests);
  step_scroll_motion(f.core(), 0);
  EXPECT_DOUBLE_EQ(f.scroll().y, 220);
  f.core().frame.view = [](Cx&) { return Element().key("root").fill(); };
  f.recommit();
  EXPECT_TRUE(f.core().scroll.growth.states.empty());
  EXPECT_TRUE(f.core().scroll.growth.followers.empty());
}

TEST(GrowthScroll, RowsAVirtualListRealisesWhileScrollingShowAtTheirSize) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    VirtualRowSource source;
    source.count = 2000;
    source.key = [](size_t i) { return "n" + std::to_string(i); };
    source.build = [](size_t) { return Element().height(40).fill_width(); };
    source.version = 1;
    return Element().key("root").fill().child(
        Element().key("view").width(300).height(400).column().scroll().child(
            Element().key("list").column().fill_width().growth({}).virtual_rows(40, source)));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  route_wheel(f.core(), 10, 10, 0, -4000);
  const uint32_t view = *find_live_node_by_key(f.core(), "view");
  double last = 0;
  for (int i = 0; i < 600; ++i) {
    frame_tick(f.core(), 0, 1.0 / 60);
    const ViewportScroll& s = viewport_scroll_entry(f.core(), view);
    ASSERT_GE(s.y, last) << i;  // never pulled back by rows growing in
    EXPECT_EQ(s.y_max, 2000 * 40 - 400);
    last = s.y;
  }
  EXPECT_NEAR(last, 4000, 1e-3);
  for (const auto& [row, follower] : f.core().scroll.growth.followers) {
    EXPECT_EQ(follower.value, 40);
  }
}

TEST(GrowthScroll, AViewportBelowTheLaidOutEndSpringsBackWhileRowsMove) {
  GrowthFixture f;
  // The last row shrinks from 80 to its laid-out 40: the animated range is
  // 440 while the laid-out content ends at 400.
  f.follower(19).value = 80;
  ViewportScroll& s = f.scroll();
  s.y = 430;
  f.frame();
  EXPECT_TRUE(s.tail_return);
  EXPECT_TRUE(s.spring_y_running);
  EXPECT_FALSE(s.custom_spring);
  EXPECT_EQ(s.goal_y, 400);
  EXPECT_LT(s.y, 430);
  for (int i = 0; i < 120; ++i) f.frame();
  EXPECT_DOUBLE_EQ(s.y, 400);
  EXPECT_FALSE(s.spring_y_running);

  // A fling while the rows move is the user's: no spring takes it back.
  GrowthFixture g;
  g.follower(19).value = 80;
  g.scroll().y = 430;
  g.scroll().momentum_y = 50;
  g.frame();
  EXPECT_FALSE(g.scroll().tail_return);
  EXPECT_TRUE(g.scroll().stack_moving);
}

TEST(GrowthScroll, PinningWaitsAtTheLaidOutEndWhileRowsMove) {
  struct Case {
    bool rows_move;
    bool pinned;
    double from;
    double to;
    bool pinned_after;
  };
  // With rows moving the laid-out end (400) lies 40 above the animated end.
  for (const Case c : {Case{true, true, 400, 400, true}, Case{false, true, 400, 400, true},
                       Case{true, true, 420, 440, true}, Case{true, false, 439.8, 439.8, false},
                       Case{false, false, 399.8, 399.8, true}}) {
    GrowthFixture f(true);
    if (c.rows_move) f.follower(19).value = 80;
    step_scroll_followers(f.core(), 1.0f / 240);
    ViewportScroll& s = f.scroll();
    s.pinned_to_end = c.pinned;
    s.y = c.from;
    step_scroll_motion(f.core(), 0);
    EXPECT_NEAR(s.y, c.to, 0.2) << c.rows_move << " " << c.from;  // the rows moved one step
    EXPECT_EQ(s.pinned_to_end, c.pinned_after) << c.rows_move << " " << c.from;
    EXPECT_EQ(s.tail.has_value(), c.rows_move);
  }
}

TEST(GrowthScroll, ARequestOnItsWayKeepsAGrowingViewportUnpinned) {
  GrowthFixture f(true);
  scalar_spring_retarget(f.follower(19), 80);
  step_scroll_followers(f.core(), 1.0f / 240);
  ASSERT_TRUE(f.state().growing);
  ViewportScroll& s = f.scroll();
  s.pinned_to_end = false;
  s.y = 400;
  ScrollRequest request;
  request.target = "row3";
  request.viewport = f.core().tree.nodes[f.index("list")].path;
  f.core().scroll.requests.push_back(request);
  step_scroll_motion(f.core(), 0);
  EXPECT_FALSE(s.pinned_to_end);
  f.core().scroll.requests.clear();
  step_scroll_motion(f.core(), 0);
  EXPECT_TRUE(s.pinned_to_end);
}

// A request whose target is realised in a pinned viewport over rows that
// still move takes the viewport off its end; over resting rows it does not.
TEST(GrowthScroll, DrainingARealisedRequestUnpinsOnlyOverMovingRows) {
  for (const bool moving : {true, false}) {
    SCOPED_TRACE(moving);
    GrowthFixture f(true);
    if (moving) {
      scalar_spring_retarget(f.follower(19), 80);
      step_scroll_followers(f.core(), 1.0f / 240);
    }
    ASSERT_EQ(f.state().busy, moving);
    ViewportScroll& s = f.scroll();
    s.pinned_to_end = true;
    ScrollRequest request;
    request.target = f.core().tree.nodes[f.index("row3")].path;
    request.viewport = f.core().tree.nodes[f.index("list")].path;
    f.core().scroll.requests.push_back(request);
    drain_scroll_requests(f.core());
    EXPECT_EQ(s.pinned_to_end, !moving);
    EXPECT_EQ(f.core().scroll.requests.size(), 1u);  // the paint phase drops it
  }
}

TEST(GrowthScroll, CompensationTakesOffGrowthAndEasesOutOnlyAfterAPause) {
  GrowthFixture f(true);
  ViewportScroll& s = f.scroll();
  s.pinned_to_end = true;
  s.compensation_follower.value = 30;
  GrowthState& g = f.state();
  const auto step = [&] {
    f.core().scroll.elapsed = 1.0f / 60;
    return step_scroll_motion(f.core(), 1.0f / 60);
  };
  g.growing = true;
  g.consumed_growth = 10;
  EXPECT_TRUE(step());
  EXPECT_FLOAT_EQ(s.compensation(), 20);
  EXPECT_EQ(g.consumed_growth, 0);
  // Growth has paused, but not for long enough yet.
  g.growing = false;
  f.core().frame.frame_clock += 0.1;
  step();
  EXPECT_FLOAT_EQ(s.compensation(), 20);
  f.core().frame.frame_clock += 0.05;
  step();
  EXPECT_LT(s.compensation(), 20);
  int frames = 0;
  while (step() && frames < 600) ++frames;
  EXPECT_EQ(s.compensation(), 0);
  EXPECT_LT(frames, 600);
  // Growth never drives it below 0.
  s.compensation_follower.value = 5;
  g.growing = true;
  g.consumed_growth = 50;
  step();
  EXPECT_EQ(s.compensation(), 0);
}

TEST(GrowthScroll, CompensationKeepsContentStillWhileTheViewportFrameMoves) {
  struct Case {
    float top;     // how far the drawn frame's top moved down
    float bottom;  // how far its bottom moved down
    bool enabled;
    float compensation;
  };
  for (const Case c : {Case{0, 20, true, 20}, Case{5, 20, true, 15}, Case{0, -20, true, 0},
                       Case{-10, 0, true, 0}, Case{0, 20, false, 0}}) {
    GrowthFixture f(true);
    ViewportScroll& s = f.scroll();
    s.pinned_to_end = true;
    s.compensation_enabled = c.enabled;
    f.state().growing = true;  // holds the compensation where the frames put it
    const auto scene =
        scene_node_index(f.core().motion, f.core().tree.nodes[f.index("list")].node_id);
    ASSERT_TRUE(scene);
    auto& rect = f.core().motion.scene.nodes[*scene].composed->rect;
    const auto step = [&] {
      f.core().scroll.elapsed = 1.0f / 60;
      step_scroll_motion(f.core(), 1.0f / 60);
    };
    step();  // remembers where the frame is
    rect[1] += c.top;
    rect[3] += c.bottom - c.top;
    step();
    EXPECT_FLOAT_EQ(s.compensation(), c.compensation) << c.top << " " << c.bottom;
  }
}

TEST(GrowthScroll, CompensationNeedsAGrowthEndChildAndNoSuppression) {
  for (const int variant : {0, 1}) {
    GrowthFixture f(true);
    ViewportScroll& s = f.scroll();
    s.pinned_to_end = true;
    s.compensation_follower.value = 30;
    if (variant == 0) f.core().scroll.growth.suppress = true;
    if (variant == 1) f.core().scroll.growth.states.clear();
    f.core().scroll.elapsed = 1.0f / 60;
    step_scroll_motion(f.core(), 1.0f / 60);
    EXPECT_EQ(s.compensation(), 0) << variant;
  }
}

TEST(BottomPinning, APinnedViewportPaintsAtTheDrawnEndOfItsContent) {
  struct Case {
    int rows;
    bool pinned;
    std::optional<double> tail;
    double bottom_shift;  // how far the viewport's drawn bottom lies below its laid-out one
    std::optional<double> painted;
  };
  for (const Case& c :
       {Case{20, true, {}, 0, 400}, Case{20, false, {}, 0, {}}, Case{20, true, 380, 0, 380},
        Case{20, true, {}, 10, 390}, Case{5, true, {}, 0, {}}, Case{5, true, {}, -250, 50}}) {
    GrowthFixture f(true, c.rows);
    ViewportScroll& s = f.scroll();
    step_scroll_motion(f.core(), 0);
    s.pinned_to_end = c.pinned;
    s.tail = c.tail;
    if (c.tail) s.y = *c.tail;
    const uint32_t list = f.index("list");
    const double bottom = f.core().tree.nodes[list].window_rect[3] + c.bottom_shift;
    ASSERT_TRUE(child_scene_shift(f.core(), list, f.index("stack"), bottom));
    EXPECT_EQ(apply_bottom_pinning(f.core(), list, bottom), c.painted)
        << c.rows << " " << c.pinned << " " << c.bottom_shift;
  }
}

}  // namespace
}  // namespace oskel
