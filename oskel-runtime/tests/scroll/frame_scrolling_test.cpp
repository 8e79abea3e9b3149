// Programmatic scrolling through a frame: page scrolls, scroll to the end,
// scroll-to requests, showing a rectangle, and the batch offset write.

#include "scroll/frame_scrolling.h"

#include <gtest/gtest.h>

#include <cmath>

#include "hub_fixture.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"

namespace oskel {
namespace {

// A 400 pt viewport over 5400 pt of rows: the end is at 5000.
struct PagesFixture : HubFixture {
  explicit PagesFixture(bool pinned = false) {
    core().frame.view = [pinned](Cx&) {
      Element list = Element().key("list").width(300).height(400).column();
      list = pinned ? std::move(list).scroll_pinned_to_end() : std::move(list).scroll();
      for (int i = 0; i < 135; ++i) {
        list = std::move(list).child(Element().key("row" + std::to_string(i)).size(300, 40));
      }
      return Element().key("root").fill().child(std::move(list));
    };
    core().tree.dirty = 1;
    frame();
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  uint32_t list() { return *find_live_node_by_key(core(), "list"); }
  ViewportScroll& scroll() { return viewport_scroll_entry(core(), list()); }
};

TEST(FrameScrolling, PagesMoveNineTenthsOfTheViewport) {
  struct Case {
    double from;
    int count;
    double to;
  };
  for (const Case c : {Case{0, 1, 360}, Case{100, -1, 0}, Case{4900, 1, 5000}, Case{0, 3, 1080}}) {
    PagesFixture f;
    f.scroll().y = c.from;
    f.core().requests.page_scrolls.push_back({"row3", c.count});
    f.frame();
    EXPECT_EQ(f.scroll().y, c.to) << c.from << " " << c.count;
    EXPECT_FALSE(f.scroll().pinned_to_end);
  }
}

// A frame that catches up on time the host could not draw moves an
// animated scroll by that time too, not by the frame's own step alone.
TEST(FrameScrolling, ACatchUpMovesAnAnimatedScrollByTheTimeItCatchesUp) {
  const auto scrolled_after = [](double catch_up) {
    PagesFixture f;
    ScrollToRequest request;
    request.key = "row3";
    request.y = 3000;
    request.animate = true;
    f.core().requests.scroll_to.push_back(request);
    f.frame();
    const double start = f.scroll().y;
    frame_tick(f.core(), catch_up, 1.0 / 120);
    return f.scroll().y - start;
  };
  const double plain = scrolled_after(0);
  const double caught_up = scrolled_after(0.1);
  EXPECT_GT(plain, 0);
  EXPECT_GT(caught_up, 3 * plain);
}

TEST(FrameScrolling, PageKeysScrollTheViewportInView) {
  struct Case {
    KeyKind kind;
    KeyModifiers modifiers;
    double from;
    double to;
  };
  for (const Case& c : {Case{KeyKind::page_down, {}, 0, 360}, Case{KeyKind::page_up, {}, 100, 0},
                        Case{KeyKind::end, {}, 0, 5000}, Case{KeyKind::home, {.shift = 1}, 700, 0},
                        Case{KeyKind::page_down, {.cmd = 1, .ctrl = 1}, 0, 0}}) {
    PagesFixture f;
    f.scroll().y = c.from;
    handle_key_event(f.core(), KeySignal::key(c.modifiers, true, false, 1),
                     KeyInput{KeyValue::of(c.kind), c.modifiers}, 0xFFFFFFFF, std::nullopt);
    f.frame();
    EXPECT_EQ(f.scroll().y, c.to) << static_cast<int>(c.kind) << " from " << c.from;
  }
}

TEST(FrameScrolling, PageKeysPassOverAViewportWithNowhereToGo) {
  PagesFixture f;
  f.core().frame.view = [](Cx&) {
    // The focused button sits in a small scroll box whose content fits.
    Element inner = Element().key("inner").size(300, 100).scroll().child(
        Element().key("button").size(50, 20).focusable());
    Element list =
        Element().key("list").width(300).height(400).column().scroll().child(std::move(inner));
    for (int i = 0; i < 135; ++i)
      list = std::move(list).child(Element().key("row" + std::to_string(i)).size(300, 40));
    return Element().key("root").fill().child(std::move(list));
  };
  f.core().tree.dirty = 1;
  f.frame();
  ASSERT_TRUE(node_by_key(f.core(), "root/list/inner/button"));
  focus_element(f.core(), "root/list/inner/button");
  handle_key_event(f.core(), KeySignal::key({}, true, false, 1),
                   KeyInput{KeyValue::of(KeyKind::page_down), {}}, 0xFFFFFFFF, std::nullopt);
  f.frame();
  EXPECT_EQ(f.scroll().y, 360);
}

TEST(FrameScrolling, PageKeysLeaveADisabledViewportAlone) {
  PagesFixture f;
  f.core().frame.view = [](Cx&) {
    Element list = Element().key("list").width(300).height(400).column().scroll().disabled();
    for (int i = 0; i < 135; ++i)
      list = std::move(list).child(Element().key("row" + std::to_string(i)).size(300, 40));
    return Element().key("root").fill().child(std::move(list));
  };
  f.core().tree.dirty = 1;
  f.frame();
  handle_key_event(f.core(), KeySignal::key({}, true, false, 1),
                   KeyInput{KeyValue::of(KeyKind::page_down), {}}, 0xFFFFFFFF, std::nullopt);
  f.frame();
  EXPECT_EQ(f.scroll().y, 0);
}

// Without focus the keys scroll the viewport under the pointer where it
// shows: here an inner list brought into view by scrolling its outer one.
TEST(FrameScrolling, PageKeysScrollTheViewportShownUnderThePointer) {
  PagesFixture f;
  f.core().frame.view = [](Cx&) {
    Element inner = Element().key("inner").width(300).height(200).column().scroll();
    for (int i = 0; i < 20; ++i)
      inner = std::move(inner).child(Element().key("in" + std::to_string(i)).size(300, 40));
    Element list = Element().key("list").width(300).height(400).column().scroll();
    list = std::move(list).child(Element().key("spacer").size(300, 300)).child(std::move(inner));
    for (int i = 0; i < 10; ++i)
      list = std::move(list).child(Element().key("row" + std::to_string(i)).size(300, 40));
    return Element().key("root").fill().child(std::move(list));
  };
  f.core().tree.dirty = 1;
  f.frame();
  f.scroll().y = 300;  // the inner list now shows at the top
  f.frame();
  f.core().pointer.pointer_position = std::array<float, 2>{10, 100};
  handle_key_event(f.core(), KeySignal::key({}, true, false, 1),
                   KeyInput{KeyValue::of(KeyKind::page_down), {}}, 0xFFFFFFFF, std::nullopt);
  f.frame();
  EXPECT_EQ(f.scroll().y, 300);
  EXPECT_EQ(viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "inner")).y, 180);
}

// A reveal asked for with a commit that must not animate jumps; after an
// ordinary commit, or later frames after the window's first one, it springs.
TEST(FrameScrolling, AnAnimatedRevealJumpsAfterAnInstantCommit) {
  for (const bool instant : {false, true}) {
    SCOPED_TRACE(instant ? "instant commit" : "ordinary commit");
    PagesFixture f;
    f.core().requests.instant = instant;
    f.core().tree.dirty = 1;
    f.core().requests.reveals.push_back({"row100", std::nullopt, false, true});
    f.frame();
    EXPECT_EQ(f.scroll().spring_y_running, !instant);
    if (instant) {
      EXPECT_EQ(f.scroll().y, 101 * 40 - 400);
    }
  }
  PagesFixture f;  // no commit since the first
  f.core().requests.reveals.push_back({"row100", std::nullopt, false, true});
  f.frame();
  EXPECT_TRUE(f.scroll().spring_y_running);
}

// A key asks to show a row; the next key of the same frame already finds it
// shown.
TEST(FrameScrolling, AKeyFindsWhatTheKeyBeforeItRevealed) {
  PagesFixture f;
  std::vector<double> offsets;
  set_input_dispatch(f.core(), [&](WindowRuntimeCore&, const InputRecord&, WindowRequests& r) {
    offsets.push_back(f.scroll().y);
    if (offsets.size() == 1) r.reveals.push_back({"row100", std::nullopt, false, false});
    return offsets.size() == 1;
  });
  f.core().pending_input.push_back({input::KeyEvent{}, {}});
  f.core().pending_input.push_back({input::KeyEvent{}, {}});
  f.frame();
  ASSERT_EQ(offsets.size(), 2u);
  EXPECT_EQ(offsets[0], 0);
  EXPECT_EQ(offsets[1], 101 * 40 - 400);
}

// A page scroll while an animated reveal is on its way: the page wins and
// the reveal no longer pulls the list back.
TEST(FrameScrolling, APageScrollEndsARevealOnItsWay) {
  PagesFixture f;
  f.core().requests.reveals.push_back({"row100", std::nullopt, false, true});
  f.frame();
  ASSERT_FALSE(f.core().scroll.key_requests.empty());
  const double during = f.scroll().y;
  f.core().requests.page_scrolls.push_back({"row3", -1});
  f.frame();
  EXPECT_TRUE(f.core().scroll.key_requests.empty());
  const double paged = f.scroll().y;
  EXPECT_LT(paged, during + 1);
  for (int i = 0; i < 60; ++i) f.frame();
  EXPECT_EQ(f.scroll().y, paged);
}

TEST(FrameScrolling, ScrollToEndJumpsThenAnimatesTheLastTwoViewports) {
  PagesFixture f;
  f.core().requests.scroll_to_end.push_back({"row0", true});
  f.frame();
  // The frame's own motion step already moved it a little past 4200.
  EXPECT_GE(f.scroll().y, 4200);
  EXPECT_LT(f.scroll().y, 4400);
  EXPECT_TRUE(f.scroll().spring_y_running);
  for (int i = 0; i < 120; ++i) f.frame();
  EXPECT_EQ(f.scroll().y, 5000);
  // Without animation it jumps, and a pinnable viewport pins.
  PagesFixture g(true);
  g.core().requests.scroll_to_end.push_back({"row0", false});
  g.frame();
  EXPECT_EQ(g.scroll().y, 5000);
  EXPECT_TRUE(g.scroll().pinned_to_end);
}

// A fling under way when the end is asked for carries its speed into the
// animation instead of starting from rest.
TEST(FrameScrolling, ScrollToEndKeepsTheSpeedTheViewportHad) {
  PagesFixture f;
  f.scroll().y = 1000;
  f.scroll().momentum_y = 1500;
  f.scroll().exact_y = true;
  WindowRequests requests;
  requests.scroll_to_end.push_back({"row0", true});
  ASSERT_TRUE(apply_frame_scrolling(f.core(), requests));
  EXPECT_EQ(f.scroll().y, 4200);
  EXPECT_TRUE(f.scroll().spring_y_running);
  EXPECT_EQ(f.scroll().spring_y_velocity, 1500);
  EXPECT_FALSE(f.scroll().exact_y);
  EXPECT_EQ(f.scroll().momentum_y, 0);
}

TEST(FrameScrolling, ScrollToAndAlignToTop) {
  PagesFixture f;
  f.core().requests.scroll_to.push_back({.key = "row1", .x = {}, .y = 700});
  f.frame();
  EXPECT_EQ(f.scroll().y, 700);
  f.core().requests.scroll_to.push_back({.key = "row1", .x = {}, .y = 9000});
  f.frame();
  EXPECT_EQ(f.scroll().y, 5000);
  f.core().requests.scroll_to.push_back({.key = "row10",
                                         .x = {},
                                         .y = 8,
                                         .animate = false,
                                         .duration = 0.32f,
                                         .bounce = 0,
                                         .align_top = true});
  f.frame();
  EXPECT_EQ(f.scroll().y, 392);  // row 10's top at 400, 8 below the viewport's top
}

// Rows twice as tall as their estimate: a target beyond the end the
// estimate gives is reached once the settle commits realise the rows there,
// also beside an align-to-top request of another list.
TEST(FrameScrolling, ATargetPastTheEstimatedEndIsWrittenAgainAfterEachSettle) {
  HubFixture f;
  const auto list = [](const char* key) {
    VirtualRowSource source;
    source.count = 250;
    source.key = [key = std::string(key)](size_t i) { return key + std::to_string(i); };
    source.build = [](size_t) { return Element().height(80).fill_width(); };
    return Element().key(key).width(300).height(400).column().scroll().child(
        Element()
            .key(std::string(key) + "-rows")
            .column()
            .fill_width()
            .growth(GrowthSpec{})
            .virtual_rows(40, std::move(source)));
  };
  f.core().frame.view = [&](Cx&) {
    return Element().key("root").fill().row().child(list("a")).child(list("b"));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  ViewportScroll& a = viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "a"));
  const double estimated_end = a.y_max;
  const double target = estimated_end + 300;
  f.core().requests.scroll_to.push_back({.key = "a", .x = {}, .y = static_cast<float>(target)});
  f.core().requests.scroll_to.push_back({.key = "b3",
                                         .x = {},
                                         .y = 0,
                                         .animate = false,
                                         .duration = 0.32f,
                                         .bounce = 0,
                                         .align_top = true});
  frame_tick(f.core(), 0, 1.0 / 60);
  ASSERT_GT(a.y_max, target);
  EXPECT_NEAR(a.y, target, 0.5);
}

// A key no element has may name a link inside a text: the scroll view
// around that text is the one it names.
TEST(FrameScrolling, AKeyNamingALinkFindsTheViewAroundItsText) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    TextSpan link{
        .text = "https://example.org/", .key = "more", .name = "link", .start = 4, .end = 8};
    return Element().key("root").fill().child(
        Element().key("list").width(300).height(100).column().scroll().child(
            text_element("see more").key("note").text_links({link})));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  const auto list = find_live_node_by_key(f.core(), "list");
  ASSERT_TRUE(list);
  EXPECT_EQ(find_node_matching_key(f.core(), "more", ScrollAxisNeed::vertical), list);
  EXPECT_EQ(find_node_matching_key(f.core(), "less", ScrollAxisNeed::vertical), std::nullopt);
}

// An element without a key is named by its whole path.
TEST(FrameScrolling, AnUnkeyedElementIsFoundByItsPath) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    return Element().key("root").fill().child(
        Element().key("list").width(300).height(100).column().scroll().child(
            Element().size(300, 40)));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  const auto list = find_live_node_by_key(f.core(), "list");
  ASSERT_TRUE(list);
  const RetainedNode& unkeyed = f.core().tree.nodes[*list + 1];
  ASSERT_FALSE(unkeyed.key.has_value());
  EXPECT_EQ(find_node_matching_key(f.core(), unkeyed.path, ScrollAxisNeed::vertical), list);
}

TEST(FrameScrolling, ShowingARectangleScrollsTheLeast) {
  // A caret 10 tall in the 400 pt viewport with a margin of 20: visible from
  // 20 to 370 below the top; at 375 it scrolls by 5.
  PagesFixture f;
  EXPECT_FALSE(scroll_axis_into_view(f.core(), f.list(), true, {0, 200, 1, 10}, 20));
  EXPECT_TRUE(scroll_axis_into_view(f.core(), f.list(), true, {0, 375, 1, 10}, 20));
  EXPECT_EQ(f.scroll().y, 5);
  EXPECT_TRUE(scroll_axis_into_view(f.core(), f.list(), true, {0, 0, 1, 10}, 20));
  EXPECT_EQ(f.scroll().y, 0);
}

TEST(ScrollOffsets, BatchWritesClampAndMarkChanges) {
  PagesFixture f;
  const NodeId id = f.scroll().node;
  struct Case {
    double max;
    double asked;
    double stored;
    uint8_t countdown;
  };
  const Case cases[] = {
      {5000, 6000, 5000, 2},    // above the end: the end
      {5000, -40, 0, 0},        // below the start: the start, unchanged
      {5000, 0.001, 0.001, 0},  // a change of exactly 0.001 is not one
      {NAN, 7000, 7000, 2},     // no maximum to hold it
  };
  for (const Case& c : cases) {
    ViewportScroll& s = f.scroll();
    s.y = 0;
    s.y_max = c.max;
    s.settle_countdown = 0;
    const ScrollOffsetUpdate update{id, true, c.asked};
    apply_scroll_offsets(f.core(), {&update, 1});
    EXPECT_EQ(s.y, c.stored) << c.asked;
    EXPECT_EQ(s.settle_countdown, c.countdown) << c.asked;
  }
  // Half a point from the end pins a pinnable viewport only when nearer.
  PagesFixture g(true);
  for (const auto& [asked, pinned] : {std::pair{4999.6, true}, std::pair{4999.5, false}}) {
    const ScrollOffsetUpdate update{g.scroll().node, true, asked};
    apply_scroll_offsets(g.core(), {&update, 1});
    EXPECT_EQ(g.scroll().pinned_to_end, pinned) << asked;
  }
}

}  // namespace
}  // namespace oskel
