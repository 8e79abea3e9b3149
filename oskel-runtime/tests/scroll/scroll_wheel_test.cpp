// Scroll viewports end to end on the virtual clock: wheel input under the
// pointer, the fling it becomes, the clamps at both ends, pinning to the end,
// and where the paint build then draws the content.

#include <gtest/gtest.h>

#include <cmath>

#include "hub_fixture.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel-runtime/scroll_motion.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel/canvas_input.h"

namespace oskel {
namespace {

// A 200 pt viewport at the top left holding `rows` rows of 40 pt.
Element list_view(int rows, bool pinned = false, ScrollAxes axes = ScrollAxes::vertical) {
  Element viewport = Element().key("list").width(300).height(200);
  viewport = pinned ? std::move(viewport).scroll_pinned_to_end() : std::move(viewport).scroll(axes);
  viewport =
      axes == ScrollAxes::horizontal ? std::move(viewport).row() : std::move(viewport).column();
  for (int i = 0; i < rows; ++i) {
    Element row = Element()
                      .key("row" + std::to_string(i))
                      .background(Color{0.2f, 0.2f, 0.2f, 1})
                      .on_press(HubFixture::logger("press"));
    row = axes == ScrollAxes::horizontal ? std::move(row).size(100, 200)
                                         : std::move(row).size(300, 40);
    viewport = std::move(viewport).child(std::move(row));
  }
  return Element().key("root").fill().child(std::move(viewport));
}

struct ScrollFixture : HubFixture {
  explicit ScrollFixture(int rows = 20, bool pinned = false,
                         ScrollAxes axes = ScrollAxes::vertical) {
    core().frame.view = [rows, pinned, axes](Cx&) { return list_view(rows, pinned, axes); };
    core().tree.dirty = 1;
    frame();
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  uint32_t viewport() const { return *key_index_find(window.core, "list"); }
  const ViewportScroll* scroll() const {
    const auto& map = window.core.scroll.viewports;
    const auto at = map.find(window.core.tree.nodes[viewport()].node_id);
    return at == map.end() ? nullptr : &at->second;
  }
  static std::optional<uint32_t> key_index_find(const WindowRuntimeCore& core,
                                                const std::string& key) {
    for (uint32_t i = 0; i < core.tree.nodes.size(); ++i) {
      if (core.tree.nodes[i].key == key) return i;
    }
    return std::nullopt;
  }
  float painted_top(const std::string& key) const {
    return window.core.paint.rects[*key_index_find(window.core, key)].y;
  }
};

TEST(ScrollWheel, WheelDeltaTravelsExactlyItsDistance) {
  // Notches of 40 pt and deltas far below 1 pt/s of fling alike.
  for (const float delta : {40.0f, 120.0f, 0.3f, 0.9f, 1.0f, 7.25f}) {
    ScrollFixture f;
    route_wheel(f.core(), 10, 10, 0, -delta);
    f.frames(600);
    ASSERT_NE(f.scroll(), nullptr);
    EXPECT_NEAR(f.scroll()->y, delta, 1e-3) << delta;
    EXPECT_EQ(f.scroll()->momentum_y, 0) << delta;
  }
}

TEST(ScrollWheel, NotchesInOneDirectionAddUpAndOppositeReplaces) {
  ScrollFixture f;
  route_wheel(f.core(), 10, 10, 0, -40);
  f.frames(3);
  route_wheel(f.core(), 10, 10, 0, -40);
  f.frames(600);
  EXPECT_NEAR(f.scroll()->y, 80, 1e-3);
  route_wheel(f.core(), 10, 10, 0, 40);
  f.frames(600);
  EXPECT_NEAR(f.scroll()->y, 40, 1e-3);
}

// Three quick notches of a wheel travel three notches. Were each notch to
// replace the fling still running rather than add to it, the distance not yet
// travelled would be lost: the page would move little more than one notch.
TEST(ScrollWheel, QuickNotchesKeepTheDistanceStillToGo) {
  ScrollFixture added;
  ScrollFixture replaced;
  for (int notch = 0; notch < 3; ++notch) {
    route_wheel(added.core(), 10, 10, 0, -40);
    ViewportScroll& s =
        replaced.core().scroll.viewports[replaced.core().tree.nodes[replaced.viewport()].node_id];
    route_wheel(replaced.core(), 10, 10, 0, -40);
    s.momentum_y = fling_for_distance(40);  // the newest notch alone
    added.frames(2);
    replaced.frames(2);
  }
  added.frames(600);
  replaced.frames(600);
  EXPECT_NEAR(added.scroll()->y, 120, 1e-3);
  EXPECT_LT(replaced.scroll()->y, 100);
}

TEST(ScrollWheel, OffsetsStayWithinTheContent) {
  ScrollFixture f;  // 20 rows of 40 in 200: the end is at 600
  route_wheel(f.core(), 10, 10, 0, -10000);
  f.frames(600);
  EXPECT_EQ(f.scroll()->y_max, 600);
  EXPECT_EQ(f.scroll()->y, 600);
  EXPECT_EQ(f.scroll()->momentum_y, 0);
  scroll_by_delta(f.core(), 10, 10, 10000);
  EXPECT_EQ(f.scroll()->y, 0);
  scroll_by_delta(f.core(), 10, 10, 25);  // already at the start
  EXPECT_EQ(f.scroll()->y, 0);
}

TEST(ScrollWheel, OnlyTheViewportUnderThePointerScrolls) {
  ScrollFixture f;
  route_wheel(f.core(), 500, 500, 0, -40);  // outside the viewport
  f.frames(60);
  EXPECT_EQ(f.scroll(), nullptr);
  ScrollFixture short_list(3);  // content shorter than the viewport
  route_wheel(short_list.core(), 10, 10, 0, -40);
  short_list.frames(60);
  EXPECT_EQ(short_list.scroll()->y, 0);
}

TEST(ScrollWheel, PaintMovesTheContentAndClipsItToTheViewport) {
  ScrollFixture f;
  EXPECT_EQ(f.painted_top("row1"), 40);
  route_wheel(f.core(), 10, 10, 0, -50);
  f.frames(600);
  EXPECT_EQ(f.painted_top("row1"), -10);
  EXPECT_EQ(f.painted_top("list"), 0);  // the viewport itself stays
  const auto row = *ScrollFixture::key_index_find(f.core(), "row1");
  EXPECT_EQ(f.core().paint.states[row].clip.y, 0);
  EXPECT_EQ(f.core().paint.states[row].clip.w, 200);
  // A row scrolled out of view can no longer be hit; a half-scrolled one
  // only where it shows.
  const auto id = [&](const char* key) {
    return f.core().tree.nodes[*ScrollFixture::key_index_find(f.core(), key)].node_id;
  };
  bool row0 = false;
  for (const auto& region : f.core().paint.hit_regions) {
    row0 = row0 || region.node_id == id("row0");
    if (region.node_id == id("row1")) {
      EXPECT_EQ(region.rect[1], 0);
      EXPECT_EQ(region.rect[3], 30);
    }
  }
  EXPECT_FALSE(row0);
}

TEST(ScrollWheel, FractionalOffsetsPaintInSixtyFourthsOfAPixel) {
  ScrollFixture f;
  f.core().window.device_scale = 1.5f;
  ViewportScroll& s = viewport_scroll_entry(f.core(), f.viewport());
  s.y = 10.3;
  f.frame();
  // 10.3 pt at 1.5 is 15.45 px, painted as 15.453125.
  const auto row = *ScrollFixture::key_index_find(f.core(), "row1");
  EXPECT_FLOAT_EQ(f.core().paint.states[row].scroll[1], 15.453125f);
}

TEST(ScrollWheel, TraceLinesNameTheRouteAndDelta) {
  ScrollFixture f;
  f.core().hub.trace.trace_on = true;
  route_wheel(f.core(), 10, 10, 0, -40);
  scroll_by_delta(f.core(), 10, 10, 2.5f);
  EXPECT_EQ(f.core().hub.trace.trace_log, (std::vector<std::string>{"fling -40", "wheel 2.5"}));
}

TEST(ScrollWheel, PinnedViewportFollowsItsEndUntilScrolledAway) {
  ScrollFixture f(20, true);
  viewport_scroll_entry(f.core(), f.viewport()).pinned_to_end = true;
  f.frame();
  EXPECT_EQ(f.scroll()->y, 600);
  // Scrolling up half a point unpins; coming back within half a point pins.
  scroll_by_delta(f.core(), 10, 10, 0.5f);
  EXPECT_FALSE(f.scroll()->pinned_to_end);
  f.frame();
  EXPECT_FALSE(f.scroll()->pinned_to_end);
  EXPECT_EQ(f.scroll()->y, 599.5);
  scroll_by_delta(f.core(), 10, 10, 0.6f);
  f.frame();
  EXPECT_FALSE(f.scroll()->pinned_to_end);
  EXPECT_NEAR(f.scroll()->y, 598.9, 1e-6);
  scroll_by_delta(f.core(), 10, 10, -0.7f);
  EXPECT_TRUE(f.scroll()->pinned_to_end);
}

TEST(ScrollWheel, WiderThanTallGoesAcrossOverAHorizontalList) {
  ScrollFixture f(10, false, ScrollAxes::horizontal);  // 1000 pt of rows in 300
  route_wheel(f.core(), 10, 10, 3, 1);
  EXPECT_FLOAT_EQ(f.scroll()->momentum_x, fling_for_distance(-3));
  EXPECT_EQ(f.scroll()->momentum_y, 0);
  // A tie goes down: a horizontal-only list has nothing to do with it.
  ScrollFixture g(10, false, ScrollAxes::horizontal);
  route_wheel(g.core(), 10, 10, 2, 2);
  EXPECT_EQ(g.scroll(), nullptr);
  // Steps of one wheel sequence keep the axis it chose and move at once.
  apply_wheel_scroll(g.core(), 7, 10, 10, -30, 1);
  EXPECT_EQ(g.scroll()->x, 30);
  g.core().selection.state.dragging = true;
  apply_wheel_scroll(g.core(), 7, 10, 10, -5, 20);
  EXPECT_EQ(g.scroll()->x, 35);
  EXPECT_EQ(g.core().scroll.wheel.axis, 1);
  // Content moving sideways under the pointer ends a drag selection.
  EXPECT_FALSE(g.core().selection.state.dragging);
}

// A held press whose list scrolls under it is no click; a scroll that
// cannot move the list leaves the click armed.
TEST(ScrollWheel, ScrollingThePressedRowsListCancelsTheClick) {
  struct Case {
    const char* name;
    bool fling;  // the wheel's fling, else the offset moved at once
    float dy;
    bool clicks;
  } cases[] = {
      {"fling down", true, -40, false},
      {"direct down", false, -40, false},
      {"direct up at the top", false, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollFixture f;
    pointer_press(f.core(), 10, 50);
    if (c.fling)
      route_wheel(f.core(), 10, 50, 0, c.dy);
    else
      scroll_by_delta(f.core(), 10, 50, c.dy);
    pointer_release_entry(f.core(), 10, 50);
    f.frame();
    EXPECT_EQ(f.app().calls == std::vector<std::string>{"press"}, c.clicks);
  }
}

TEST(ScrollWheel, EveryRouteFreesTheHoverDropsAnchorsAndTheDragPicture) {
  struct Case {
    const char* name;
    void (*route)(WindowRuntimeCore&);
  } cases[] = {
      {"fling", [](WindowRuntimeCore& c) { route_wheel(c, 10, 10, 0, -40); }},
      {"direct", [](WindowRuntimeCore& c) { scroll_by_delta(c, 10, 10, -40); }},
      {"two-axis", [](WindowRuntimeCore& c) { route_gesture_input(c, 10, 10, 0, -40); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollFixture f;
    f.core().pointer.hover_frozen = true;
    f.core().pointer.drag_out_request = DragOutRequest{"#0/root/list/row1", "data", {}, false};
    ScrollRequest anchor;
    anchor.target = "#0/root/list/row3";
    anchor.viewport = "#0/root/list";
    f.core().scroll.requests.push_back(anchor);
    c.route(f.core());
    EXPECT_FALSE(f.core().pointer.hover_frozen);
    EXPECT_TRUE(f.core().pointer.drag_out_request->no_image);
    EXPECT_TRUE(f.core().scroll.requests.empty());
  }
}

TEST(ScrollWheel, ADisabledViewportLeavesTheWheelToTheOneBelowIt) {
  for (const bool disabled : {false, true}) {
    SCOPED_TRACE(disabled ? "disabled" : "enabled");
    HubFixture f;
    f.core().frame.view = [disabled](Cx&) {
      Element inner = Element().key("inner").width(300).height(100).scroll().column();
      if (disabled) inner = std::move(inner).disabled();
      for (int i = 0; i < 10; ++i)
        inner = std::move(inner).child(Element().key("in" + std::to_string(i)).size(300, 40));
      Element outer = Element().key("outer").width(300).height(200).scroll().column();
      outer = std::move(outer).child(std::move(inner));
      for (int i = 0; i < 10; ++i)
        outer = std::move(outer).child(Element().key("out" + std::to_string(i)).size(300, 40));
      return Element().key("root").fill().child(std::move(outer));
    };
    f.core().tree.dirty = 1;
    frame_tick(f.core(), 0, 1.0 / 60);
    scroll_by_delta(f.core(), 10, 10, -30);
    const auto offset = [&](const std::string& key) {
      const auto index = ScrollFixture::key_index_find(f.core(), key);
      const auto at = f.core().scroll.viewports.find(f.core().tree.nodes[*index].node_id);
      return at == f.core().scroll.viewports.end() ? 0.0 : at->second.y;
    };
    EXPECT_EQ(offset("inner"), disabled ? 0 : 30);
    EXPECT_EQ(offset("outer"), disabled ? 30 : 0);
  }
}

// A viewport the last paint did not draw is found where its layout puts it.
TEST(ScrollWheel, AViewportThePaintSkippedTakesTheWheelByItsLayout) {
  ScrollFixture f;
  f.core().paint.painted.assign(f.core().paint.painted.size(), 0);
  route_wheel(f.core(), 10, 10, 0, -40);
  ASSERT_NE(f.scroll(), nullptr);
  EXPECT_FLOAT_EQ(f.scroll()->momentum_y, fling_for_distance(40));
  route_wheel(f.core(), 10, 250, 0, -40);  // below its layout rectangle
  EXPECT_FLOAT_EQ(f.scroll()->momentum_y, fling_for_distance(40));
}

TEST(ScrollWheel, TwoAxisStepsGoToAnElementThatTakesScrolling) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    Element pad = Element().key("pad").size(100, 100);
    canvas_handlers_mut(pad).scroll =
        CanvasScrollHandler([](const StateAccess& a, HandlerContext&, const CanvasScroll& s) {
          resolve_state<TestState>(a).calls.push_back("pad " + std::to_string(int(s.delta_x)) +
                                                      "," + std::to_string(int(s.delta_y)));
          return true;
        });
    return Element().key("root").fill().child(std::move(pad));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  const auto pad = ScrollFixture::key_index_find(f.core(), "pad");
  ASSERT_TRUE(pad);
  const auto& r = f.core().tree.nodes[*pad].window_rect;
  const float x = r[0] + 10, y = r[1] + 10;
  route_gesture_input(f.core(), x, y, 0, -20);
  route_gesture_input(f.core(), x, y, 5, 0);
  route_gesture_input(f.core(), x, y, 0, 0);  // nothing to offer
  frame_tick(f.core(), 0, 1.0 / 60);
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"pad 0,-20", "pad 5,0"}));
}

TEST(ScrollMotion, FlingStepsAndDropsSlowVelocities) {
  ScrollFixture f;
  ViewportScroll& s = viewport_scroll_entry(f.core(), f.viewport());
  s.y = 100;
  s.momentum_y = 1000;
  step_scroll_motion(f.core(), 1.0f / 60);
  EXPECT_NEAR(s.y - 100, 16.4, 0.05);
  EXPECT_NEAR(s.momentum_y, 967.2, 0.05);
  s.momentum_y = 1;  // a touchpad fling of exactly 1 pt/s is dropped unmoved
  const double before = s.y;
  EXPECT_FALSE(step_scroll_motion(f.core(), 1.0f / 60));
  EXPECT_EQ(s.y, before);
  EXPECT_EQ(s.momentum_y, 0);
}

TEST(ScrollMotion, ScrollToGoalSettlesOnItsSpring) {
  ScrollFixture f;
  ViewportScroll& s = viewport_scroll_entry(f.core(), f.viewport());
  s.goal_y = 300;
  s.spring_y_running = true;
  int steps = 0;
  while (step_scroll_motion(f.core(), 1.0f / 60) && steps < 600) ++steps;
  EXPECT_EQ(s.y, 300);
  EXPECT_FALSE(s.spring_y_running);
  EXPECT_GT(steps, 5);
}

TEST(ScrollHost, WheelLinesArePointsAndShiftGoesAcross) {
  ScrollFixture f(10, false, ScrollAxes::horizontal);
  host_wheel(f.core(), 10, 10, HostWheel{0, -1, true, true});
  ASSERT_NE(f.scroll(), nullptr);
  EXPECT_FLOAT_EQ(f.scroll()->momentum_x, fling_for_distance(40));
  ScrollFixture g;
  g.core().window.device_scale = 2;
  host_wheel(g.core(), 10, 10, HostWheel{0, -30, false, false});
  EXPECT_FLOAT_EQ(g.scroll()->momentum_y, fling_for_distance(15));
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(ScrollWheel, AQueuedWheelRecordScrollsTheViewportUnderThePointer) {
  ScrollFixture f;
  WheelPayload payload;
  payload.delta_y = -30;
  payload.x = 10;
  payload.y = 10;
  f.core().pending_input.push_back({input::Wheel{{}, payload, 1}, {}});
  f.frame();
  EXPECT_EQ(f.scroll()->y, 30);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(ScrollPaint, EdgesFadeOnlyWhereThereIsMoreToScroll) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    Element list = Element().key("list").width(300).height(200).column().scroll().edge_fade(12);
    for (int i = 0; i < 20; ++i) {
      list = std::move(list).child(Element().key("row" + std::to_string(i)).size(300, 40));
    }
    return Element().key("root").fill().child(std::move(list));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  const auto row = [&] {
    for (uint32_t i = 0; i < f.core().tree.nodes.size(); ++i) {
      if (f.core().tree.nodes[i].key == std::optional<std::string>("row1")) return i;
    }
    return 0u;
  };
  // At the top: nothing above, a full fade below.
  std::array<float, 4> fade = f.core().paint.states[row()].fade;
  EXPECT_EQ(fade[1], 0);
  EXPECT_EQ(fade[3], 12);
  // At the end: the other way round.
  viewport_scroll_entry(f.core(), 1).y = 600;
  frame_tick(f.core(), 0, 1.0 / 60);
  fade = f.core().paint.states[row()].fade;
  EXPECT_EQ(fade[1], 12);
  EXPECT_EQ(fade[3], 0);
  // 7.5 points from the end: the bottom fade is twice as wide, half outside.
  viewport_scroll_entry(f.core(), 1).y = 592.5;
  frame_tick(f.core(), 0, 1.0 / 60);
  fade = f.core().paint.states[row()].fade;
  EXPECT_FLOAT_EQ(fade[3], 24);
  EXPECT_FLOAT_EQ(f.core().paint.states[row()].fade_rect.w, 212);
}

}  // namespace
}  // namespace oskel
