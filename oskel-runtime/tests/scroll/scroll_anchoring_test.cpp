// Scroll anchoring through frames: content growing above what an anchoring
// viewport shows leaves it in place; the capture's conditions; requests for
// rows of a virtual list far from its window.

#include "scroll/scroll_anchoring.h"

#include <gtest/gtest.h>

#include "commit/element_path.h"
#include "hub_fixture.h"
#include "list_viewport.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/gestures.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/virtual_list.h"
#include "oskel-runtime/wheel_routing.h"
#include "scroll/sticky.h"

namespace oskel {
namespace {

struct Banner {
  float height = 0;
};

struct AnchorFixture : HubFixture {
  Banner banner;
  bool anchoring = true;
  explicit AnchorFixture(bool anchoring_on = true) : anchoring(anchoring_on) {
    core().frame.view = [this](Cx&) {
      Element list = Element().key("list").width(300).height(200).column().scroll();
      if (anchoring) list = std::move(list).scroll_anchoring();
      list = std::move(list).child(Element().key("banner").size(300, banner.height));
      for (int i = 0; i < 20; ++i) {
        list = std::move(list).child(Element().key("row" + std::to_string(i)).size(300, 40));
      }
      return Element().key("root").fill().child(std::move(list));
    };
    core().tree.dirty = 1;
    frame();
  }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  ViewportScroll& scroll() {
    return viewport_scroll_entry(core(), *find_live_node_by_key(core(), "list"));
  }
};

TEST(ScrollAnchoring, ContentGrowingAboveLeavesTheTopRowInPlace) {
  AnchorFixture f;
  scroll_by_delta(f.core(), 10, 10, -200);  // row 5 at the top
  f.frame();
  f.frame();  // a viewport that just moved is not anchored until it rests
  f.banner.height = 100;
  f.core().tree.dirty = 1;
  f.frame();
  EXPECT_EQ(f.scroll().y, 300);
  EXPECT_TRUE(f.core().scroll.requests.empty());  // settled and dropped
}

// A handler may name the element to keep in place, in any viewport; the
// automatic anchors come first and only for the commit the frame marks.
TEST(ScrollAnchoring, NamedAnchorKeysKeepTheirElementInPlace) {
  struct Case {
    bool anchoring;
    std::vector<std::string> named;
    double after;
  } cases[] = {
      {false, {}, 200},                    // nothing anchors: the rows move down
      {false, {"row5"}, 300},              // the named row stays at the top
      {false, {"row6", "row5"}, 300},      // one request per viewport: the last wins
      {false, {"nothing-has-this"}, 200},  // dropped quietly
      {true, {}, 300},                     // the automatic anchor
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.anchoring << " " << c.named.size());
    AnchorFixture f(c.anchoring);
    scroll_by_delta(f.core(), 10, 10, -200);
    f.frame();
    f.frame();
    f.banner.height = 100;
    f.core().tree.dirty = 1;
    f.core().requests.anchor_keys = c.named;
    f.frame();
    EXPECT_EQ(f.scroll().y, c.after);
  }
  // Outside the frame's own commit nothing is captured.
  AnchorFixture f;
  f.scroll().y = 200;
  std::vector<std::string> keys;
  queue_frame_anchors(f.core(), keys);
  EXPECT_TRUE(f.core().scroll.requests.empty());
  f.core().scroll.anchor_capture = true;
  queue_frame_anchors(f.core(), keys);
  f.core().scroll.anchor_capture = false;
  ASSERT_EQ(f.core().scroll.requests.size(), 1u);
  EXPECT_EQ(f.core().scroll.requests[0].target, "root/list/row5");
}

// A reveal in flight holds its viewport: no automatic anchor is taken for
// it while its record stays, and the record stays only while motion runs.
TEST(ScrollAnchoring, AViewportWithARevealInFlightTakesNoAnchor) {
  AnchorFixture f;
  f.scroll().y = 200;
  f.core().scroll.key_requests.push_back({"root/list", "row9", std::nullopt, false, false});
  EXPECT_TRUE(capture_scroll_anchors(f.core()).empty());
  EXPECT_FALSE(scope_has_active_motion(f.core(), "root/list"));
  f.scroll().spring_y_running = true;
  f.scroll().goal_y = 260;
  EXPECT_TRUE(scope_has_active_motion(f.core(), "root/list"));
  EXPECT_TRUE(scope_has_active_motion(f.core(), "root"));
  EXPECT_FALSE(scope_has_active_motion(f.core(), "root/lis"));  // not a path prefix
  f.core().scroll.key_requests.clear();
  f.scroll().spring_y_running = false;
  f.scroll().goal_y.reset();
  EXPECT_EQ(capture_scroll_anchors(f.core()).size(), 1u);
}

// Rows still unfolding below a viewport move its content as much as a
// spring of the viewport does.
TEST(ScrollAnchoring, RowsStillMovingCountAsMotionInTheirScope) {
  struct Case {
    const char* name;
    float value, goal, velocity, lag;
    bool moving;
  };
  const Case cases[] = {{"settled", 40, 40, 0, 0, false},
                        {"off its goal", 20, 40, 0, 0, true},
                        {"within 1/128", 40.005f, 40, 0, 0, false},
                        {"still moving", 40, 40, 0.6f, 0, true},
                        {"residue left", 40, 40, 0, 0.02f, true}};
  for (const bool stack_row : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << (stack_row ? " stack row" : " growth row"));
      AnchorFixture f;
      const NodeId row = f.core().tree.nodes[*find_live_node_by_key(f.core(), "row5")].node_id;
      GrowthFollower track;
      track.value = c.value;
      track.goal = c.goal;
      track.velocity = c.velocity;
      track.residue = c.lag;
      if (stack_row) {
        f.core().moves.row_motion.rows[row].track = track;
      } else {
        f.core().scroll.growth.followers[row] = track;
      }
      EXPECT_EQ(scope_has_active_motion(f.core(), "root/list"), c.moving);
      EXPECT_FALSE(scope_has_active_motion(f.core(), "root/other"));
    }
  }
}

TEST(ScrollAnchoring, OnlyViewportsScrolledMoreThanHalfAPointAndAtRestAnchor) {
  struct Case {
    double offset;
    bool pinned;
    float momentum;
    bool anchored;
  };
  for (const Case c : {Case{0.3, false, 0, false}, Case{0.6, false, 0, true},
                       Case{200, true, 0, false}, Case{200, false, 50, false}}) {
    AnchorFixture f;
    ViewportScroll& s = f.scroll();
    s.y = c.offset;
    s.pinned_to_end = c.pinned;
    s.momentum_y = c.momentum;
    EXPECT_EQ(capture_scroll_anchors(f.core()).size(), c.anchored ? 1u : 0u) << c.offset;
  }
}

TEST(ScrollAnchoring, KeyPathsMatchTheTrailingKeyedSegments) {
  struct Case {
    const char* target;
    const char* path;
    const char* key;
    bool matches;
  };
  const Case cases[] = {{"a/b/c", "/x/a/#1/b/c", "c", true},
                        {"a/b/c", "/x/a/#1/z/c", "c", false},
                        {"c", "/anything/c", "c", true},
                        {"list/row3", "/root/#0/list/#2/row3", "row3", true}};
  for (const Case& c : cases) {
    EXPECT_EQ(key_path_matches(c.target, c.path, std::string_view(c.key)), c.matches)
        << c.target << " " << c.path;
  }
}

TEST(ScrollAnchoring, ARequestForARowFarFromTheWindowRealisesItWithinFourCommits) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    return test::in_list_viewport(test::growing_list().virtual_rows(
        40, test::numbered_rows(1000, [](size_t) { return Element().height(40).fill_width(); })));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "view"));
  const uint64_t commits = f.core().scroll.row_stamp;
  ScrollRequest request;
  request.target = "root/view/list/n500";
  request.viewport = "root/view";
  request.list_key = "root/view/list";
  request.row_key = "n500";
  request.distance = 8;
  f.core().scroll.requests.push_back(request);
  frame_tick(f.core(), 0, 1.0 / 60);
  EXPECT_LE(f.core().scroll.row_stamp - commits, 4u);
  const auto row = find_live_node_by_key(f.core(), "n500");
  ASSERT_TRUE(row.has_value());
  EXPECT_NEAR(scrolled_top(f.core(), *row), 8, 1e-3);
}

// Rows whose estimated height changes with every build move the wanted row
// on each commit, so the drain never runs out of work by itself: it stops
// after its fourth commit and leaves the offset that commit realised rows for.
TEST(ScrollAnchoring, TheDrainStopsAfterItsFourthCommit) {
  HubFixture f;
  int builds = 0;
  f.core().frame.view = [&builds](Cx&) {
    builds += 1;
    VirtualRowSource source;
    source.count = 1000;
    source.key = [](size_t i) { return "n" + std::to_string(i); };
    source.build = [](size_t) { return Element().height(40).fill_width(); };
    source.version = 1;
    return Element().key("root").fill().child(
        Element().key("view").width(300).height(400).column().scroll().child(
            Element()
                .key("list")
                .column()
                .fill_width()
                .growth(GrowthSpec{})
                .virtual_rows(40.0f + 10.0f * static_cast<float>(builds), std::move(source))));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "view"));
  ScrollRequest request;
  request.target = "root/view/list/n500";
  request.viewport = "root/view";
  request.list_key = "root/view/list";
  request.row_key = "n500";
  f.core().scroll.requests.push_back(request);
  const uint64_t commits = f.core().scroll.row_stamp;
  drain_scroll_requests(f.core());
  EXPECT_EQ(f.core().scroll.row_stamp - commits, 4u);
  // The rows on screen at that offset are realised.
  VirtualListState& list = f.core().scroll.virtual_lists.at("root/view/list");
  const double y = viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "view")).y;
  const auto [shown_first, shown_last] =
      virtual_list_visible_rows(list, false, static_cast<float>(y) - list.list_top);
  EXPECT_GE(shown_first, list.first);
  EXPECT_LE(shown_last, list.last);
  EXPECT_EQ(f.core().scroll.requests.size(), 1u);  // kept for the paint phase
}

// The person takes over: a press, a gesture or the wheel drops the pending
// anchors and the reveals in flight, which would pull the content back.
TEST(ScrollAnchoring, UserInputDropsPendingRequestsAndReveals) {
  const std::pair<const char*, void (*)(WindowRuntimeCore&)> inputs[] = {
      {"press", [](WindowRuntimeCore& c) { pointer_press(c, 10, 10); }},
      {"gesture",
       [](WindowRuntimeCore& c) {
         WindowRequests requests;
         dispatch_gesture(c, input::Gesture{{}, GestureEvent{}}, requests);
       }},
      {"wheel", [](WindowRuntimeCore& c) { route_wheel(c, 10, 10, 0, -40); }},
  };
  for (const auto& [name, input] : inputs) {
    SCOPED_TRACE(name);
    AnchorFixture f;
    f.core().scroll.key_requests.push_back({"root/list", "row9", std::nullopt, false, false});
    ScrollRequest anchor;
    anchor.target = "root/list/row5";
    anchor.viewport = "root/list";
    f.core().scroll.requests.push_back(anchor);
    input(f.core());
    EXPECT_TRUE(f.core().scroll.key_requests.empty());
    EXPECT_TRUE(f.core().scroll.requests.empty());
  }
}

// An anchor inside a header stuck at the top names the header and where it
// shows; while the request is pending the header sticks at that offset.
TEST(ScrollAnchoring, AnAnchorInAStuckHeaderHoldsTheHeader) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    Element list = Element().key("list").width(300).height(200).column().scroll();
    list = std::move(list).child(Element()
                                     .key("sec")
                                     .column()
                                     .child(Element()
                                                .key("head")
                                                .size(300, 30)
                                                .sticky(StickyEdge::top, 10)
                                                .child(Element().key("title").size(100, 20)))
                                     .child(Element().key("body").size(300, 300)));
    list = std::move(list).child(Element().key("after").size(300, 600));
    return Element().key("root").fill().child(std::move(list));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "list")).y = 100;
  frame_tick(f.core(), 0, 1.0 / 60);
  const uint32_t head = *find_live_node_by_key(f.core(), "head");
  EXPECT_EQ(sticky_shift(f.core(), head)[1], 110);
  queue_scroll_anchors(f.core(), {"head/title"});
  ASSERT_EQ(f.core().scroll.requests.size(), 1u);
  ScrollRequest& r = f.core().scroll.requests[0];
  EXPECT_EQ(r.stuck_header, std::optional<std::string>("root/list/sec/head"));
  EXPECT_EQ(r.header_offset, 10);
  r.header_offset = 25;
  EXPECT_EQ(sticky_shift(f.core(), head)[1], 125);
  f.core().scroll.requests.clear();
  EXPECT_EQ(sticky_shift(f.core(), head)[1], 110);
}

// The paint phase lets go of a header a request holds stuck once the
// viewport is pinned to its end again; a header that is not stuck stays held.
TEST(ScrollAnchoring, APinnedViewportLetsGoOfTheStuckHeaderARequestHolds) {
  for (const bool pinned : {false, true}) {
    SCOPED_TRACE(pinned ? "pinned to its end" : "not pinned");
    HubFixture f;
    f.core().frame.view = [](Cx&) {
      Element list = Element().key("list").width(300).height(200).column().scroll_pinned_to_end();
      list = std::move(list).child(Element()
                                       .key("sec")
                                       .column()
                                       .child(Element()
                                                  .key("head")
                                                  .size(300, 30)
                                                  .sticky(StickyEdge::top, 10)
                                                  .child(Element().key("title").size(100, 20)))
                                       .child(Element().key("body").size(300, 300)));
      list = std::move(list).child(Element().key("after").size(300, 600));
      return Element().key("root").fill().child(std::move(list));
    };
    f.core().tree.dirty = 1;
    frame_tick(f.core(), 0, 1.0 / 60);
    ViewportScroll& s = viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "list"));
    s.y = 100;
    s.pinned_to_end = false;
    queue_scroll_anchors(f.core(), {"head/title"});
    ASSERT_EQ(f.core().scroll.requests.size(), 1u);
    s.pinned_to_end = pinned;
    release_pinned_header_requests(f.core());
    EXPECT_EQ(f.core().scroll.requests.empty(), pinned);
  }
}

TEST(ScrollAnchoring, PinnedViewportsReleaseTheHeadersTheirRequestsHold) {
  HubFixture f;
  WindowRuntimeCore& core = f.core();
  core.tree.path_ids["pinned"] = 7;
  core.tree.path_ids["loose"] = 8;
  core.scroll.viewports[7].pinned_to_end = true;
  core.scroll.viewports[8].pinned_to_end = false;
  const auto request = [](const char* viewport, std::optional<std::string> header,
                          const char* target) {
    ScrollRequest r;
    r.viewport = viewport;
    r.stuck_header = std::move(header);
    r.target = target;
    return r;
  };
  const auto queue = [&] {
    core.scroll.requests = {request("pinned", "h", "0"),    request("pinned", "h", "1"),
                            request("loose", "h", "2"),     request("pinned", "h", "3"),
                            request("gone", "h", "4"),      request("pinned", std::nullopt, "5"),
                            request("pinned", "other", "6")};
  };
  const auto targets = [&] {
    std::string out;
    for (const ScrollRequest& r : core.scroll.requests) out += r.target;
    return out;
  };
  struct Case {
    std::vector<std::string> headers;
    const char* left;
  } cases[] = {{{}, "0123456"}, {{"h"}, "2456"}, {{"h", "other"}, "245"}, {{"x"}, "0123456"}};
  for (const Case& c : cases) {
    queue();
    release_header_held_requests(core, c.headers);
    EXPECT_EQ(targets(), c.left);
  }
  // The scan answers indices in increasing order, then none.
  queue();
  const std::vector<std::string> headers{"h"};
  HeldRequestScan scan{core, headers};
  std::vector<size_t> picked;
  while (const auto i = next_matching_keyed_entry(scan)) picked.push_back(*i);
  EXPECT_EQ(picked, (std::vector<size_t>{0, 1, 3}));
}

}  // namespace
}  // namespace oskel
