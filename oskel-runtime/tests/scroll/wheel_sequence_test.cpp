// Wheel sequences offered to elements that take scrolling: which elements
// are asked, the element that keeps a sequence, where one sequence ends and
// the next begins, momentum that continues a lifted gesture, and Control
// with the wheel zooming what takes pinches.

#include <gtest/gtest.h>

#include "oskel-runtime/pointer_routing.h"
#include "oskel-runtime/scroll_motion.h"
#include "oskel-runtime/wheel_routing.h"
#include "oskel-runtime/wheel_sequence.h"
#include "oskel/canvas_input.h"
#include "pointer_fixture.h"

namespace oskel {
namespace {

using Strings = std::vector<std::string>;

CanvasScrollHandler scroll_logger(std::string name, bool answer) {
  return CanvasScrollHandler([name, answer](const StateAccess& access, HandlerContext&,
                                            const CanvasScroll& s) {
    resolve_state<TestState>(access).calls.push_back(name + " " + std::to_string(int(s.delta_y)) +
                                                     " at " + std::to_string(int(s.position.x)) +
                                                     " flags " + std::to_string(s.flags));
    return answer;
  });
}

Element canvas(std::string key, float w, float h, bool answer) {
  Element e = Element().key(key).size(w, h);
  canvas_handlers_mut(e).scroll = scroll_logger(std::move(key), answer);
  return e;
}

// A canvas beside a scroll view, all in an outer canvas that would take
// every step: inside the scroll view only its own canvas is asked.
struct WheelFixture : PointerFixture {
  explicit WheelFixture(bool inner_answer = true) {
    show([inner_answer](Cx&) {
      Element list = Element().key("list").size(200, 200).column().scroll();
      list = std::move(list).child(canvas("deep", 200, 100, inner_answer));
      for (int i = 0; i < 10; ++i)
        list = std::move(list).child(Element().key("row" + std::to_string(i)).size(200, 40));
      Element outer = canvas("outer", 600, 400, true).row();
      outer = std::move(outer).child(std::move(list)).child(canvas("side", 200, 200, inner_answer));
      return Element().child(std::move(outer));
    });
  }
  void wheel(float x, float y, float dy, GesturePhase phase = GesturePhase::changed) {
    ScrollEvent e;
    e.delta_y = dy;
    e.x = x;
    e.y = y;
    e.phase = phase;
    e.pixel_delta = 1;
    route_scroll_sequence(core(), e);
  }
  std::vector<uint64_t> sequences() const {
    std::vector<uint64_t> out;
    for (const InputRecord& r : window.core.pending_input)
      if (const auto* w = std::get_if<input::Wheel>(&r.payload)) out.push_back(w->sequence);
    return out;
  }
  Strings calls() { return std::exchange(app().calls, {}); }
};

TEST(WheelSequence, CandidatesRunFromTheInnermostElementUpToTheNearestScrollView) {
  WheelFixture f;
  EXPECT_EQ(wheel_candidates(f.core(), 10, 10), Strings{"#0/outer/list/deep"});
  EXPECT_EQ(wheel_candidates(f.core(), 10, 150), Strings{});  // a row: the list stops the walk
  EXPECT_EQ(wheel_candidates(f.core(), 250, 10), (Strings{"#0/outer/side", "#0/outer"}));
  EXPECT_EQ(wheel_candidates(f.core(), 500, 10), Strings{"#0/outer"});
}

TEST(WheelSequence, TheElementThatTakesTheFirstStepKeepsTheSequence) {
  WheelFixture f;
  f.at(1.0);
  f.wheel(250, 10, -10);
  f.at(1.05);
  f.wheel(500, 10, -20);  // the pointer moved onto the outer canvas
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{true, true}));
  EXPECT_EQ(f.calls(), (Strings{"side -10 at 50 flags 2", "side -20 at 300 flags 2"}));
  EXPECT_EQ(f.core().scroll.wheel.latched, "#0/outer/side");
  // Over the list's rows nothing takes the wheel: the list scrolls.
  f.at(2.0);
  f.wheel(10, 150, -30);
  EXPECT_TRUE(f.core().pending_input.empty());
  EXPECT_TRUE(f.calls().empty());
}

// The pointer leaving ends the sequence: the element that took it lets go
// at once, unless steps of the sequence still wait, which it still takes.
TEST(WheelSequence, LeavingTheWindowEndsTheSequence) {
  for (const bool waiting : {false, true}) {
    SCOPED_TRACE(waiting ? "a step waits" : "nothing waits");
    WheelFixture f;
    f.at(1.0);
    f.wheel(250, 10, -10);
    f.apply_pending();
    const uint64_t taken = f.core().scroll.wheel_sequence;
    if (waiting) f.wheel(250, 10, -20);
    pointer_left(f.core());
    const WheelAxisLock& latch = f.core().scroll.wheel;
    EXPECT_EQ(f.core().scroll.wheel_sequence, taken + 1);
    EXPECT_EQ(latch.sequence, waiting ? taken : taken + 1);
    EXPECT_EQ(latch.latched.has_value(), waiting);
    EXPECT_EQ(latch.axis, 2);
    f.calls();
    f.apply_pending();
    EXPECT_EQ(f.calls(), waiting ? Strings{"side -20 at 50 flags 2"} : Strings{});
    EXPECT_EQ(latch.sequence, taken + 1);
  }
}

TEST(WheelSequence, AStepNoElementTakesScrollsTheContainerUnderThePointer) {
  WheelFixture f(false);
  f.at(1.0);
  f.wheel(10, 150, -30);  // rows: direct
  f.wheel(10, 10, -30);   // the deep canvas is asked and declines
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{false}));
  EXPECT_EQ(f.calls(), Strings{"deep -30 at 10 flags 2"});
  const ViewportScroll& s = f.core().scroll.viewports.begin()->second;
  EXPECT_EQ(s.y, 30);  // the declined step moved the list at once
}

TEST(WheelSequence, AMovingStepDropsTheAnchorsThatHoldContentInPlace) {
  struct Case {
    const char* name;
    float y;  // 150 over rows that scroll directly, 10 over a canvas that takes it
    float dy;
    GesturePhase phase;
    bool kept;
  };
  const Case cases[] = {
      {"a step that scrolls", 150, -10, GesturePhase::changed, false},
      {"a step an element takes", 10, -10, GesturePhase::began, false},
      {"a still end", 150, 0, GesturePhase::ended, true},
      {"a still step", 150, 0, GesturePhase::changed, true},
  };
  for (const Case& c : cases) {
    WheelFixture f;
    ScrollRequest anchor;
    anchor.target = "#0/outer/list/row3";
    anchor.viewport = "#0/outer/list";
    anchor.distance = 40;
    f.core().scroll.requests.push_back(anchor);
    f.wheel(10, c.y, c.dy, c.phase);
    EXPECT_EQ(f.core().scroll.requests.size(), c.kept ? 1u : 0u) << c.name;
  }
}

TEST(WheelSequence, PausesSplitSequencesAndLiftedFingersContinueIntoMomentum) {
  WheelFixture f;
  f.at(1.0);
  f.wheel(250, 10, -1);
  f.at(1.08);
  f.wheel(250, 10, -1);
  f.at(1.20);
  f.wheel(250, 10, -1);  // 0.12 s later: a new sequence
  const auto bare = f.sequences();
  ASSERT_EQ(bare.size(), 3u);
  EXPECT_EQ(bare[0], bare[1]);
  EXPECT_NE(bare[1], bare[2]);
  f.core().pending_input.clear();

  // Opened with a phase, a sequence bears pauses up to a second; fingers
  // lifting and momentum beginning 0.04 s later go on as the same one.
  f.at(3.0);
  f.wheel(250, 10, -1, GesturePhase::began);
  f.at(3.9);
  f.wheel(250, 10, -1, GesturePhase::changed);
  f.wheel(250, 10, 0, GesturePhase::ended);
  f.at(3.94);
  f.wheel(250, 10, -5, GesturePhase::began);
  const auto phased = f.sequences();
  ASSERT_EQ(phased.size(), 4u);
  EXPECT_EQ(phased.front(), phased.back());
  EXPECT_EQ(std::get<input::Wheel>(f.core().pending_input.back().payload).payload.continued, 1);
  f.core().pending_input.clear();
  // Momentum that starts later is a sequence of its own.
  f.wheel(250, 10, 0, GesturePhase::ended);
  f.at(4.2);
  f.wheel(250, 10, -5, GesturePhase::began);
  EXPECT_NE(f.sequences().back(), phased.back());
  EXPECT_EQ(std::get<input::Wheel>(f.core().pending_input.back().payload).payload.continued, 0);
}

TEST(WheelSequence, AGestureStartContinuesOnlyAnUncontinuedEndJustBefore) {
  // Started 30 ms after an end: one sequence, marked continued; 60 ms: two.
  for (const auto& [gap, joined] : {std::pair{0.03, true}, std::pair{0.06, false}}) {
    WheelFixture f;
    f.at(1.0);
    f.wheel(250, 10, -1, GesturePhase::began);
    f.wheel(250, 10, 0, GesturePhase::ended);
    f.at(1.0 + gap);
    f.wheel(250, 10, -5, GesturePhase::began);
    const auto s = f.sequences();
    EXPECT_EQ(s.front() == s.back(), joined) << gap;
    EXPECT_EQ(std::get<input::Wheel>(f.core().pending_input.back().payload).payload.continued,
              joined ? 1 : 0);
  }
  // A start right after a start, without an end between, begins anew; so
  // does a start after the end of a continued sequence, however soon.
  WheelFixture f;
  f.at(1.0);
  f.wheel(250, 10, -1, GesturePhase::began);
  f.wheel(250, 10, -1, GesturePhase::began);
  ASSERT_EQ(f.sequences().size(), 2u);
  EXPECT_NE(f.sequences()[0], f.sequences()[1]);
  f.wheel(250, 10, 0, GesturePhase::ended);
  f.at(1.02);
  f.wheel(250, 10, -5, GesturePhase::began);  // continues
  f.wheel(250, 10, 0, GesturePhase::ended);
  f.at(1.04);
  f.wheel(250, 10, -5, GesturePhase::began);
  const auto s = f.sequences();
  EXPECT_EQ(s[s.size() - 3], s[s.size() - 2]);
  EXPECT_NE(s[s.size() - 2], s.back());
}

// A gesture that starts while steps of the one before still wait numbers a
// sequence of its own, but the element that took those steps keeps them:
// the target is chosen afresh only once nothing waits.
TEST(WheelSequence, AStartWhileStepsWaitKeepsTheirTargetAndAxis) {
  for (const bool waiting : {false, true}) {
    SCOPED_TRACE(waiting ? "a step waits" : "nothing waits");
    WheelFixture f;
    f.at(1.0);
    f.wheel(250, 10, -10, GesturePhase::began);
    f.apply_pending();
    const uint64_t taken = f.core().scroll.wheel_sequence;
    if (waiting) f.wheel(250, 10, -20);
    f.at(1.01);
    f.wheel(500, 10, -5, GesturePhase::began);
    const WheelAxisLock& latch = f.core().scroll.wheel;
    EXPECT_EQ(f.sequences().back(), taken + 1);
    EXPECT_EQ(latch.sequence, waiting ? taken : taken + 1);
    EXPECT_EQ(latch.latched.has_value(), waiting);
  }
}

TEST(WheelSequence, AVanishedElementLetsItsSequenceScroll) {
  PointerFixture f;
  bool with_canvas = true;
  const auto view = [&with_canvas](Cx&) {
    Element list = Element().key("list").size(200, 200).column().scroll();
    if (with_canvas) list = std::move(list).child(canvas("deep", 200, 100, true));
    for (int i = 0; i < 10; ++i)
      list = std::move(list).child(Element().key("row" + std::to_string(i)).size(200, 40));
    return Element().child(std::move(list));
  };
  f.show(view);
  ScrollEvent e;
  e.x = 10;
  e.y = 10;
  e.delta_y = -10;
  e.pixel_delta = 1;
  route_scroll_sequence(f.core(), e);
  EXPECT_EQ(f.apply_pending(), std::vector<bool>{true});
  with_canvas = false;
  f.show(view);
  route_scroll_sequence(f.core(), e);
  EXPECT_EQ(f.apply_pending(), std::vector<bool>{false});
  EXPECT_FALSE(f.core().scroll.wheel.latched);
  EXPECT_EQ(f.core().scroll.viewports.begin()->second.y, 10);
}

TEST(WheelSequence, ControlWheelZoomsWhatTakesPinchesAndScrollsElsewhere) {
  PointerFixture f;
  f.show([](Cx&) {
    Element picture = Element().key("picture").size(200, 200);
    canvas_handlers_mut(picture).pinch =
        GestureHandler([](const StateAccess& a, HandlerContext&, const GestureStep& step) {
          resolve_state<TestState>(a).calls.push_back("pinch " + std::to_string(step.delta));
          return true;
        });
    Element list = Element().key("list").size(200, 200).column().scroll();
    for (int i = 0; i < 10; ++i)
      list = std::move(list).child(Element().key("row" + std::to_string(i)).size(200, 40));
    return Element().row().child(std::move(picture)).child(std::move(list));
  });
  HostWheel zoom_in{0, 20, false, false, true};  // 20 px towards the start, with Control
  host_wheel(f.core(), 10, 10, zoom_in);
  EXPECT_EQ(f.apply_pending(), std::vector<bool>{true});
  EXPECT_EQ(f.app().calls, Strings{"pinch 0.100000"});
  EXPECT_FALSE(magnify_from_wheel(f.core(), 10, 10, 0));
  host_wheel(f.core(), 210, 10, HostWheel{0, -1, true, false, true});
  EXPECT_TRUE(f.core().pending_input.empty());
  EXPECT_FLOAT_EQ(f.core().scroll.viewports.begin()->second.momentum_y, fling_for_distance(40));
}

}  // namespace
}  // namespace oskel
