// What the paint phase tells elements after it painted: scroll viewports
// hear when they reach or leave their end and when they move farther from it
// than their height, and paint-read listeners hear where they painted once
// they rest; scroll listeners hear their viewport's offsets and live
// rectangles take where their element painted. Also what it keeps in order
// for motion: the recorder's names of the nodes and the group-rest markers
// that came to rest. A list pinned to its end holds back its reads and its
// compensation until its frame has arrived where it was laid out.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>

#include <sstream>

#include "hub_fixture.h"
#include "motion/paint_motion.h"
#include "oskel-motion/curve.h"
#include "oskel-motion/props.h"
#include "oskel-motion/recorder.h"
#include "oskel-motion/scene.h"
#include "oskel-motion/store.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/live_state.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/wheel_routing.h"

namespace oskel {
namespace {

auto logger(std::string name) {
  return [name](TestState& s, bool on) { s.calls.push_back(name + (on ? " yes" : " no")); };
}

// A 200 pt viewport holding twenty rows of 40 pt: its end is at 600.
Element edge_list() {
  Element viewport = Element()
                         .key("list")
                         .width(300)
                         .height(200)
                         .scroll()
                         .column()
                         .on_scroll_end<TestState>(logger("end"))
                         .on_scroll_away<TestState>(logger("away"));
  for (int i = 0; i < 20; ++i)
    viewport = std::move(viewport).child(Element().key("row" + std::to_string(i)).size(300, 40));
  return Element().key("root").fill().child(std::move(viewport));
}

struct EdgeFixture : HubFixture {
  EdgeFixture() {
    core().frame.view = [](Cx&) { return edge_list(); };
    core().tree.dirty = 1;
    frames(4);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame_tick(core(), 0, 1.0 / 60);
  }
  long count(const std::string& call) const {
    return std::count(window.app.calls.begin(), window.app.calls.end(), call);
  }
};

TEST(ScrollEdges, AFlingToTheEndIsHeardOnceWhenItArrives) {
  EdgeFixture f;
  // A viewport that never scrolled keeps no scroll state: nothing to tell.
  EXPECT_TRUE(f.app().calls.empty());
  route_wheel(f.core(), 10, 10, 0, -10000);
  f.frames(600);
  // On its way it was away from the end; it arrived once (the last 200
  // points pass within one frame).
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"end no", "away yes", "end yes", "away no"}));
  // Further frames at rest report nothing again.
  f.app().calls.clear();
  f.frames(30);
  EXPECT_TRUE(f.app().calls.empty());
  // Back at the top: it left its end and is far from it again.
  scroll_by_delta(f.core(), 10, 10, 10000);
  f.frames(5);
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"end no", "away yes"}));
}

TEST(ScrollEdges, ANearlyFinishedScrollIsNotYetAtItsEnd) {
  EdgeFixture f;
  // 598.5 of 600: more than a point from the end, less than its height.
  route_wheel(f.core(), 10, 10, 0, -598.5f);
  f.frames(600);
  EXPECT_EQ(f.count("end yes"), 0);
  EXPECT_EQ(f.app().calls.back(), "away no");
  f.app().calls.clear();
  route_wheel(f.core(), 10, 10, 0, -1);
  f.frames(600);
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"end yes"}));
}

// A threshold farther than the viewport's height moves where "away" begins;
// one that is not a number leaves the height alone.
TEST(ScrollEdges, AThresholdFartherThanTheHeightCountsAsNearTheEnd) {
  const struct {
    float threshold;
    const char* last;  // what the listener heard last, 350 points down
  } cases[] = {
      {std::numeric_limits<float>::quiet_NaN(), "away yes"}, {100, "away yes"}, {300, "away no"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.threshold);
    EdgeFixture f;
    f.core().frame.view = [threshold = c.threshold](Cx&) {
      Element viewport = Element().key("list").width(300).height(200).scroll().column();
      viewport = std::move(viewport).on_scroll_away<TestState>(logger("away"), threshold);
      for (int i = 0; i < 20; ++i)
        viewport =
            std::move(viewport).child(Element().key("row" + std::to_string(i)).size(300, 40));
      return Element().key("root").fill().child(std::move(viewport));
    };
    f.core().tree.dirty = 1;
    f.frames(4);
    // 250 points remain: more than the height, less than 300.
    route_wheel(f.core(), 10, 10, 0, -350);
    f.frames(600);
    ASSERT_FALSE(f.app().calls.empty());
    EXPECT_EQ(f.app().calls.back(), c.last);
  }
}

struct ReadFixture : HubFixture {
  std::shared_ptr<float> top = std::make_shared<float>(10);
  std::vector<std::array<float, 5>> reads;

  ReadFixture() {
    auto* log = &reads;
    core().frame.view = [top = top, log](Cx&) {
      return Element()
          .key("root")
          .fill()
          .column()
          .child(Element().key("spacer").size(10, *top))
          .child(Element().key("box").size(100, 40).on_paint_read<TestState>(
              [log](TestState&, HandlerContext&, const std::array<float, 4>& v) {
                log->push_back({v[0], v[1], v[2], v[3], 0});
              }));
    };
    core().tree.dirty = 1;
    frames(3);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame_tick(core(), 0, 1.0 / 60);
  }
};

TEST(PaintReads, FirstPaintAndEachSettledMoveAreHeardOnce) {
  ReadFixture f;
  ASSERT_EQ(f.reads.size(), 1u);
  EXPECT_EQ(f.reads[0][1], 10);
  EXPECT_EQ(f.reads[0][3], 40);
  f.frames(10);
  EXPECT_EQ(f.reads.size(), 1u);  // nothing moved
  *f.top = 70;
  f.core().tree.dirty = 1;
  f.frames(240);
  ASSERT_EQ(f.reads.size(), 2u);
  EXPECT_NEAR(f.reads[1][1], 70, 0.01);
}

TEST(ScrollListeners, HearTheOffsetsOnlyWhenTheyChange) {
  std::vector<std::array<float, 4>> reports;
  EdgeFixture f;
  auto* log = &reports;
  f.core().frame.view = [log](Cx&) {
    Element viewport =
        Element().key("list").width(300).height(200).scroll().column().on_scroll<TestState>(
            [log](TestState&, const std::array<float, 4>& r) { log->push_back(r); });
    for (int i = 0; i < 20; ++i)
      viewport = std::move(viewport).child(Element().key("row" + std::to_string(i)).size(300, 40));
    return Element().key("root").fill().child(std::move(viewport));
  };
  f.core().tree.dirty = 1;
  f.frames(4);
  EXPECT_TRUE(reports.empty());  // no scroll state yet
  route_wheel(f.core(), 10, 10, 0, -10000);
  f.frames(600);
  ASSERT_GE(reports.size(), 2u);
  EXPECT_EQ(reports.back(), (std::array<float, 4>{0, 600, 0, 600}));
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_NE(reports[i], reports[i - 1]);
  const size_t heard = reports.size();
  f.frames(30);
  EXPECT_EQ(reports.size(), heard);
}

// A listener that dims a badge as the list scrolls has the badge painted at
// the level it set in the same frame, not one frame late.
TEST(ScrollListeners, LiveValuesTheySetArePaintedInTheSameFrame) {
  EdgeFixture f;
  const std::shared_ptr<LiveSignal> level = LiveSignal::make(LiveValue{{1, 0, 0, 0}});
  f.core().frame.view = [level](Cx&) {
    Element viewport =
        Element().key("list").width(300).height(200).scroll().column().on_scroll<TestState>(
            [level](TestState&, const std::array<float, 4>& r) {
              live_set(*level, LiveValue{{1 - r[1] / 1200, 0, 0, 0}});
            });
    for (int i = 0; i < 20; ++i)
      viewport = std::move(viewport).child(Element().key("row" + std::to_string(i)).size(300, 40));
    return Element()
        .key("root")
        .fill()
        .column()
        .child(std::move(viewport))
        .child(Element()
                   .key("badge")
                   .size(20, 20)
                   .background(Color{1, 1, 1, 1})
                   .live(live_binding(LiveKind::opacity, level)));
  };
  live_values_wake(f.core(), [] {});
  f.core().tree.dirty = 1;
  f.frames(4);
  const auto badge_opacity = [&] {
    const NodeId id = f.core().tree.nodes[*find_live_node_by_key(f.core(), "badge")].node_id;
    const auto value = scene_prop_current(f.core().motion, id, prop::kOpacity);
    return value ? (*value)[0] : -1.0f;
  };
  route_wheel(f.core(), 10, 10, 0, -10000);
  int checked = 0;
  for (int i = 0; i < 120; ++i) {
    f.frames(1);
    const float expected = level->load().v[0];
    if (expected == 1) continue;
    EXPECT_NEAR(badge_opacity(), expected, 1e-4) << "frame " << i;
    ++checked;
  }
  EXPECT_GT(checked, 2);
  EXPECT_NEAR(level->load().v[0], 0.5f, 1e-4);
}

// A column whose box, below a spacer `top` high, publishes its live rectangle.
Element box_below_spacer(float top, const std::shared_ptr<LiveSignal>& signal) {
  return Element()
      .key("root")
      .fill()
      .column()
      .child(Element().key("spacer").size(10, top))
      .child(Element().key("box").size(100, 40).live_rect(signal));
}

TEST(LiveRects, TakeWhereTheElementPaintedAndTellTheirReaders) {
  HubFixture f;
  auto top = std::make_shared<float>(10);
  const std::shared_ptr<LiveSignal> signal = LiveSignal::make();
  f.core().frame.view = [top, signal](Cx&) { return box_below_spacer(*top, signal); };
  f.core().tree.dirty = 1;
  for (int i = 0; i < 3; ++i) frame_tick(f.core(), 0, 1.0 / 60);
  EXPECT_EQ(signal->load().v[1], 10);
  EXPECT_EQ(signal->load().v[2], 100);
  EXPECT_EQ(signal->load().v[3], 40);
  *top = 70;
  f.core().tree.dirty = 1;
  for (int i = 0; i < 240; ++i) frame_tick(f.core(), 0, 1.0 / 60);
  EXPECT_EQ(signal->load().v[1], 70);
}

// A marker that follows the box through the box's own live rectangle: the
// frame that publishes the moved rectangle asks for the one that moves the
// marker, so the window does not go idle with the marker left behind.
TEST(LiveRects, AWindowReadingItsOwnRectangleDrawsTheFrameThatShowsIt) {
  HubFixture f;
  auto top = std::make_shared<float>(10);
  const std::shared_ptr<LiveSignal> signal = LiveSignal::make();
  f.core().frame.view = [top, signal](Cx&) {
    return box_below_spacer(*top, signal)
        .child(Element().key("marker").size(4, 4).live(live_binding(LiveKind::offset, signal)));
  };
  live_values_wake(f.core(), [] {});
  const auto idle = [&] {
    int frames = 0;
    while (frame_tick(f.core(), 0, 1.0 / 60) && frames < 60) ++frames;
    ASSERT_LT(frames, 60);
  };
  const auto marker_y = [&] {
    const NodeId id = f.core().tree.nodes[*find_live_node_by_key(f.core(), "marker")].node_id;
    const auto offset = scene_offset_value(f.core().motion, id);
    return offset ? (*offset)[1] : -1.0f;
  };
  f.core().tree.dirty = 1;
  idle();
  EXPECT_EQ(marker_y(), 10);
  *top = 70;
  f.core().tree.dirty = 1;
  idle();
  EXPECT_EQ(signal->load().v[1], 70);
  EXPECT_EQ(marker_y(), 70);
  // A paint that puts the rectangle back into a signal someone else cleared
  // is the paint's own change: it alone asks for the next frame.
  live_set(*signal, LiveValue{});
  ASSERT_TRUE(live_take_pending(f.core().live.window));
  f.core().frame.live_changed = false;
  EXPECT_TRUE(paint_phase(f.core(), 1.0 / 60));
  idle();
  EXPECT_EQ(marker_y(), 70);
}

struct BoxFixture : HubFixture {
  BoxFixture() {
    core().frame.view = [](Cx&) {
      return Element()
          .key("root")
          .fill()
          .child(Element().key("box").size(100, 40))
          .child(Element().key("tag").name("badge").size(10, 10));
    };
    core().tree.dirty = 1;
    frames(2);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame_tick(core(), 0, 1.0 / 60);
  }
  RetainedNode& node(std::string_view path) {
    for (RetainedNode& n : core().tree.nodes)
      if (n.path == path) return n;
    throw std::runtime_error("no node");
  }
};

TEST(PaintPhase, TheMotionRecorderNamesEachNode) {
  BoxFixture f;
  std::ostringstream out;
  MotionRecorder recorder;
  recorder.output = &out;
  // A pair left from before names no element: the paint phase takes it away.
  recorder.names[f.node("root/box").node_id] = {"stale", "stale"};
  motion_install_recorder(f.core().motion, std::move(recorder));
  f.frames(1);
  EXPECT_TRUE(f.core().motion.recorder->names.empty());
  const auto& labels = f.core().motion.recorder->labels;
  EXPECT_EQ(labels.at(f.node("root/box").node_id), "root/box");
  EXPECT_EQ(labels.at(f.node("root/tag").node_id), "badge");  // its element's name
  // The first line names them in its label records.
  EXPECT_NE(out.str().find(R"("nm":"root/box")"), std::string::npos) << out.str();
}

TEST(PaintPhase, AGroupRestMarkerGoesOnceItCameToRest) {
  BoxFixture f;
  MotionStore& store = f.core().motion.store;
  const NodeId id = f.node("root/box").node_id;
  ensure_scalar_track(store, id, prop::kGroupRest, value_kind::kOpacity, 0.4f);
  const uint32_t slot = *motion_find_track(store, id, prop::kGroupRest);
  StartSpec spec;
  spec.transition = transition_spring(0.3f, 0.0f);
  const float neutral[] = {1.0f};
  motion_start_track(store, slot, neutral, spec);
  f.node("root/box").prop94_returning = 1;
  // On its way back the marker and its track stay.
  f.frames(3);
  EXPECT_EQ(f.node("root/box").prop94_returning, 1);
  EXPECT_TRUE(motion_find_track(store, id, prop::kGroupRest));
  // At rest both go.
  f.frames(120);
  EXPECT_EQ(f.node("root/box").prop94_returning, 0);
  EXPECT_FALSE(motion_find_track(store, id, prop::kGroupRest));
}

// The same through an element: its extra opacity goes while at 0.4, heads
// back to 1 as the window keeps drawing, and lets go once there.
TEST(PaintPhase, AnExtraOpacityThatWentLetsGoOnceBackAtOne) {
  BoxFixture f;
  MotionStore& store = f.core().motion.store;
  const NodeId id = f.node("root/box").node_id;
  const auto show = [&](std::optional<float> extra) {
    f.core().frame.view = [extra](Cx&) {
      Element box = Element().key("box").size(100, 40);
      if (extra) box = std::move(box).extra_opacity(*extra);
      return Element().key("root").fill().child(std::move(box));
    };
    f.core().tree.dirty = 1;
  };
  show(0.4f);
  f.frames(120);
  EXPECT_NEAR(*prop_current_scalar(store, id, prop::kGroupRest), 0.4f, 1e-3f);
  show(std::nullopt);
  f.frames(1);
  EXPECT_EQ(f.node("root/box").prop94_returning, 1);
  EXPECT_TRUE(motion_find_track(store, id, prop::kGroupRest));
  f.frames(120);
  EXPECT_EQ(f.node("root/box").prop94_returning, 0);
  EXPECT_FALSE(motion_find_track(store, id, prop::kGroupRest));
}

TEST(PaintPhase, OnlyMotionThatMovesElementsCountsAsMovingGeometry) {
  BoxFixture f;
  EXPECT_FALSE(motion_moves_geometry(f.core()));
  MotionStore& store = f.core().motion.store;
  const NodeId id = f.node("root/box").node_id;
  StartSpec spec;
  spec.transition = transition_spring(0.3f, 0.0f);
  // A fade does not move what the pointer is over.
  ensure_scalar_track(store, id, prop::kOpacity, value_kind::kOpacity, 1.0f);
  const uint32_t fade = *motion_find_track(store, id, prop::kOpacity);
  const float clear[] = {0.0f};
  motion_start_track(store, fade, clear, spec);
  ASSERT_TRUE(motion_track_active(store, fade));
  EXPECT_FALSE(motion_moves_geometry(f.core()));
  // An offset does.
  ensure_offset_track(store, id, 0, 0);
  const uint32_t offset = *motion_find_track(store, id, prop::kOffset);
  const float away[] = {30.0f, 0.0f};
  motion_start_track(store, offset, away, spec);
  EXPECT_TRUE(motion_moves_geometry(f.core()));
  f.frames(120);
  EXPECT_FALSE(motion_moves_geometry(f.core()));
  // So does a viewport on its way.
  ViewportScroll& scroll = f.core().scroll.viewports[id];
  scroll.momentum_y = 400;
  EXPECT_TRUE(motion_moves_geometry(f.core()));
  // And one whose offset moved in the frames just gone, still settling.
  scroll.momentum_y = 0;
  scroll.settle_countdown = 1;
  EXPECT_TRUE(motion_moves_geometry(f.core()));
}

// A list pinned to its end that slides in 40 pt from below, then grows
// 60 pt at its bottom with a spring: the motion of its own frame.
struct PinnedFrameFixture : HubFixture {
  std::shared_ptr<bool> shown = std::make_shared<bool>(false);
  std::shared_ptr<float> height = std::make_shared<float>(100);
  std::vector<std::array<float, 4>> reads;
  uint32_t list = 0;

  // How its scroll state begins: a scroll to the end in the frame that
  // shows it, as a chat opens on its last line, or the wheel turned over it
  // in the next frame.
  enum class Start { to_end, wheel };

  explicit PinnedFrameFixture(Start start = Start::to_end) {
    core().frame.view = [shown = shown, height = height, log = &reads](Cx&) {
      Element stack =
          Element().key("stack").width(200).column().growth({}).on_paint_read<TestState>(
              [log](TestState&, HandlerContext&, const std::array<float, 4>& v) {
                log->push_back(v);
              });
      for (int i = 0; i < 6; ++i)
        stack = std::move(stack).child(Element().key("row" + std::to_string(i)).size(200, 30));
      PresenceSpec slide;
      slide.enter.offset = {0, 40, 0, 0};
      slide.enter_duration = 0.5f;
      Element root = Element().key("root").fill().column().child(Element().key("top").size(10, 10));
      if (!*shown) return root;
      return std::move(root).child(Element()
                                       .key("list")
                                       .size(200, *height)
                                       .column()
                                       .scroll_pinned_to_end()
                                       .spring_transition(0.4f, 0)
                                       .presence(slide)
                                       .child(std::move(stack)));
    };
    core().tree.dirty = 1;
    frames(3);
    *shown = true;
    core().tree.dirty = 1;
    if (start == Start::to_end) core().requests.scroll_to_end.push_back({"row5", false});
    frames(1);
    list = *find_live_node_by_key(core(), "list");
    if (start == Start::wheel) route_wheel(core(), 50, 80, 0, 30);
  }
  bool has_scroll() { return core().scroll.viewports.contains(core().tree.nodes[list].node_id); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame_tick(core(), 0, 1.0 / 60);
  }
  ViewportScroll& scroll() { return viewport_scroll_entry(core(), list); }
  float painted_offset() { return core().paint.states[list + 1].scroll[1]; }
};

TEST(PinnedFrame, ReadsWaitAndNothingIsCompensatedUntilTheFrameHasArrived) {
  PinnedFrameFixture f;
  ASSERT_TRUE(f.scroll().compensation_enabled);
  EXPECT_TRUE(f.scroll().frame_settling);
  int settling_frames = 0;
  for (int frame = 0; frame < 90; ++frame) {
    f.frames(1);
    // The slide is the list's arrival, not motion of its own: the rows
    // slide in with it instead of holding still in the window.
    EXPECT_EQ(f.scroll().compensation(), 0) << frame;
    if (!f.scroll().frame_settling) continue;
    ++settling_frames;
    EXPECT_TRUE(f.reads.empty()) << frame;
  }
  EXPECT_GT(settling_frames, 10);  // the slide takes about half a second
  EXPECT_FALSE(f.scroll().frame_settling);
  ASSERT_EQ(f.reads.size(), 1u);
  // Where the rows painted once the list came to rest at 10: pinned, 80 up.
  EXPECT_NEAR(f.reads[0][1], -70, 0.01);
}

TEST(PinnedFrame, AListTheWheelTurnedWhileItArrivedReadsOnceItHasArrived) {
  PinnedFrameFixture f(PinnedFrameFixture::Start::wheel);
  ASSERT_TRUE(f.has_scroll());
  EXPECT_TRUE(f.scroll().frame_settling);
  EXPECT_FALSE(f.scroll().pinned_to_end);
  f.frames(90);
  // Not pinned, it steps no compensation; its reads still do not wait for
  // ever on a frame that has arrived.
  EXPECT_FALSE(f.scroll().frame_settling);
  ASSERT_EQ(f.reads.size(), 1u);
  EXPECT_NEAR(f.reads[0][1], 10, 0.01);
}

TEST(PinnedFrame, ContentHoldsStillWhileTheArrivedFrameGrowsAndThenSettlesAtTheEnd) {
  PinnedFrameFixture f;
  f.frames(90);
  ASSERT_FALSE(f.scroll().frame_settling);
  EXPECT_EQ(f.painted_offset(), 80);  // 180 of rows in 100
  *f.height = 160;
  f.core().tree.dirty = 1;
  // The frame's bottom moves down over a few frames; the rows stay where
  // they were instead of following it (without compensation the offset is
  // 52 by the sixth frame).
  f.frames(6);
  EXPECT_GT(f.scroll().compensation(), 15);
  EXPECT_GT(f.painted_offset(), 70);
  f.frames(120);
  EXPECT_EQ(f.scroll().compensation(), 0);
  EXPECT_EQ(f.painted_offset(), 20);
}

TEST(PinnedFrame, CompensationEasesByTheFramesCatchUpToo) {
  // The same motion time, once as one step and once half of it caught up:
  // the compensation eases back as far either way.
  const auto compensation_after = [](double catch_up, double step) {
    PinnedFrameFixture f;
    f.frames(90);
    *f.height = 160;
    f.core().tree.dirty = 1;
    f.frames(3);
    run_frame(f.core(), catch_up + step, catch_up, step);
    return f.scroll().compensation();
  };
  const float whole = compensation_after(0, 4.0 / 60);
  ASSERT_GT(whole, 1);
  EXPECT_NEAR(compensation_after(2.0 / 60, 2.0 / 60), whole, 0.05f * whole);
}

TEST(PinnedFrame, OnlyAListPinnedToItsEndCompensates) {
  HubFixture f;
  f.core().frame.view = [](Cx&) {
    return Element().key("root").fill().child(
        Element().key("list").size(200, 100).scroll().child(Element().key("c").size(200, 300)));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  const ViewportScroll& s =
      viewport_scroll_entry(f.core(), *find_live_node_by_key(f.core(), "list"));
  EXPECT_FALSE(s.compensation_enabled);
  EXPECT_FALSE(s.frame_settling);
}

}  // namespace
}  // namespace oskel
