#include "oskel-runtime/input_dispatch.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-motion/scene.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/layout_read.h"

namespace oskel {
namespace {

Element button(std::string_view key, EventHandler handler) {
  return Element().key(key).size(100, 40).on_press(std::move(handler));
}

TEST(InputQueue, RecordsPushedWhileApplyingWaitForTheNextFrame) {
  HubFixture f;
  EventHandler pushes = on_state<TestState>([&f](TestState& s, HandlerContext&, Point) {
    s.calls.push_back("press");
    push_input_record(f.core().pending_input, input::Press{"b", {}});
    return true;
  });
  f.commit([&](Cx&) { return Element().child(button("b", pushes)); });
  push_input_record(f.core().pending_input, input::Press{"b", {}});
  push_input_record(f.core().pending_input, input::Hover{"b"});
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{true, false}));
  EXPECT_EQ(f.app().calls.size(), 1u);
  ASSERT_EQ(f.core().pending_input.size(), 1u);
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{true}));
}

TEST(InputQueue, OnlyTheNewerOffsetRectOfAKeyIsKept) {
  std::vector<InputRecord> pending;
  push_input_record(pending, input::ElementOffsetRect{"a", {1, 0, 0, 0}});
  push_input_record(pending, input::ElementOffsetRect{"b", {2, 0, 0, 0}});
  push_input_record(pending, input::ElementOffsetRect{"a", {3, 0, 0, 0}});
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(std::get<input::ElementOffsetRect>(pending[0].payload).key, "b");
  EXPECT_EQ(std::get<input::ElementOffsetRect>(pending[1].payload).rect.x, 3);
}

std::vector<std::string> kinds_of(const std::vector<InputRecord>& records) {
  std::vector<std::string> out;
  for (const InputRecord& r : records) {
    if (const auto* end = std::get_if<input::DragEnd>(&r.payload)) out.push_back("end " + end->key);
    if (const auto* start = std::get_if<input::DragStart>(&r.payload)) {
      out.push_back("start " + start->key);
    }
    if (const auto* hover = std::get_if<input::Hover>(&r.payload))
      out.push_back("hover " + hover->key);
  }
  return out;
}

TEST(InputQueue, FinishedDragOutEndsBeforeThePendingDragStartOrAtTheEnd) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  push_input_record(w.pending_input, input::DragStart{"one"});
  EXPECT_EQ(kinds_of(take_pending_input(w)), (std::vector<std::string>{"start one"}));

  // The first drag finished while the second one's start is pending.
  w.hub.finished_drag_outs->push_back({"one", DragOutcome::moved});
  push_input_record(w.pending_input, input::Hover{"x"});
  push_input_record(w.pending_input, input::DragStart{"two"});
  const auto taken = take_pending_input(w);
  EXPECT_EQ(kinds_of(taken), (std::vector<std::string>{"hover x", "end one", "start two"}));
  EXPECT_TRUE(taken[1].stamp.is_none());

  // Finished with nothing pending: after everything else.
  w.hub.finished_drag_outs->push_back({"two", DragOutcome::cancelled});
  push_input_record(w.pending_input, input::Hover{"y"});
  EXPECT_EQ(kinds_of(take_pending_input(w)), (std::vector<std::string>{"hover y", "end two"}));
  EXPECT_TRUE(w.hub.finished_drag_outs->empty());
}

TEST(InputDispatch, ADeclinedPressIsCountedAndLosesItsPointerRequests) {
  HubFixture f;
  f.app().answer = false;
  EventHandler handler = on_state<TestState>([](TestState& s, HandlerContext& cx, Point) {
    const PointerButton button = cx.requests->pointer_button();
    s.calls.push_back("button " + std::to_string(button.value));
    cx.requests->pointer_context = std::array<float, 2>{1, 2};
    cx.requests->reveals.push_back({"kept", std::nullopt, false, false});
    s.calls.push_back("press");
    return s.answer;
  });
  f.commit([&](Cx&) { return Element().child(button("b", handler)); });
  f.core().hub.trace.trace_on = true;
  push_input_record(f.core().pending_input, input::Press{"b", {}});
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{false}));
  EXPECT_EQ(f.core().hub.decline_counter, 1u);
  EXPECT_TRUE(f.core().hub.live_refresh);
  EXPECT_FALSE(f.frame_requests.pointer_context);
  ASSERT_EQ(f.frame_requests.reveals.size(), 1u);
  EXPECT_EQ(f.core().hub.trace.trace_log, (std::vector<std::string>{"press b"}));

  f.app().answer = true;
  push_input_record(f.core().pending_input, input::Press{"b", {PointerButtonKind::other, 9}});
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{true}));
  EXPECT_EQ(f.frame_requests.pointer_context, (std::array<float, 2>{1, 2}));
  EXPECT_EQ(f.core().hub.decline_counter, 1u);
  EXPECT_EQ(f.app().calls.back(), "press");
  EXPECT_EQ(f.app().calls[f.app().calls.size() - 2], "button 9");
}

TEST(InputDispatch, GoneElementsAndMissingHandlersReportNothing) {
  HubFixture f;
  f.commit([&](Cx&) { return Element().child(Element().key("plain").size(10, 10)); });
  f.core().hub.trace.trace_on = true;
  push_input_record(f.core().pending_input, input::Press{"plain", {}});
  push_input_record(f.core().pending_input, input::Press{"gone", {}});
  push_input_record(f.core().pending_input, input::DragEnd{"gone", DragOutcome::linked});
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(f.core().hub.trace.trace_log, (std::vector<std::string>{"drag-end Linked gone"}));
}

TEST(InputDispatch, PointerFocusWithoutKeyReportsTrueOnceAfterAKeyedOne) {
  HubFixture f;
  f.commit([&](Cx&) { return Element().child(Element().key("field").size(10, 10)); });
  push_input_record(f.core().pending_input, input::PointerFocus{"field"});
  push_input_record(f.core().pending_input, input::PointerFocus{});
  push_input_record(f.core().pending_input, input::PointerFocus{});
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{true, true, false}));
  EXPECT_EQ(f.core().focus.focused_path, "field");
}

TEST(InputDispatch, AnOrphanHoverHandlerStillHearsThatThePointerLeft) {
  HubFixture f;
  f.commit([&](Cx&) { return Element(); });
  f.core().hub.orphan_hover_handlers.emplace_back("gone", HubFixture::logger("left"));
  push_input_record(f.core().pending_input, input::HoverChange{"gone", false});
  push_input_record(f.core().pending_input, input::HoverChange{"gone", false});
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{true, false}));
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"left"}));
}

uint32_t keyed(HubFixture& f, std::string_view key) {
  const NodeList& nodes = f.core().tree.nodes;
  for (uint32_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].key == key) return i;
  ADD_FAILURE() << "no element " << key;
  return 0;
}

// An element fading out takes no more input; only the pointer leaving it
// still reaches its hover handler.
TEST(InputDispatch, AnExitingElementHearsOnlyThePointerLeave) {
  HubFixture f;
  f.commit([&](Cx&) {
    return Element().child(Element()
                               .key("fading")
                               .size(100, 40)
                               .on_press(HubFixture::logger("press"))
                               .on(&ElementProps::on_hover_change, HubFixture::logger("hover")));
  });
  const uint32_t node = keyed(f, "fading");
  const std::string path = f.core().tree.nodes[node].path;
  MotionWorld& world = f.core().motion;
  const auto scene = scene_node_index(world, f.core().tree.nodes[node].node_id);
  ASSERT_TRUE(scene);
  world.scene.nodes[*scene].phase = kExiting;
  push_input_record(f.core().pending_input, input::Press{path, {}});
  push_input_record(f.core().pending_input, input::HoverChange{path, true});
  push_input_record(f.core().pending_input, input::HoverChange{path, false});
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"hover"}));
}

// An element whose ancestor the motion scene no longer shows takes no input.
TEST(InputDispatch, AnElementOutsideTheMotionSceneTakesNoInput) {
  HubFixture f;
  f.commit([&](Cx&) {
    return Element().child(Element().key("box").size(100, 40).child(
        Element().key("inner").size(50, 20).on_press(HubFixture::logger("press"))));
  });
  const std::string path = f.core().tree.nodes[keyed(f, "inner")].path;
  push_input_record(f.core().pending_input, input::Press{path, {}});
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{true}));
  MotionWorld& world = f.core().motion;
  const auto scene = scene_node_index(world, f.core().tree.nodes[keyed(f, "box")].node_id);
  ASSERT_TRUE(scene);
  scene_remove_subtree(world, *scene);
  push_input_record(f.core().pending_input, input::Press{path, {}});
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{false}));
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"press"}));
}

// The value a drag handler carries goes from each step of a drag to the
// next and starts again at 0 with the next drag; a move step marks the
// handler's requests as coming from motion.
TEST(InputDispatch, ADragCarriesItsHandlersValueFromStepToStep) {
  HubFixture f;
  std::vector<float> seen;
  std::vector<bool> motion;
  EventHandler counts = on_state<TestState>([&](TestState&, HandlerContext& cx, Point) {
    seen.push_back(cx.requests->drag->carried);
    motion.push_back(cx.requests->frame_flag_a);
    cx.requests->drag->carried += 1;
    return true;
  });
  f.commit([&](Cx&) {
    return Element().child(Element().key("d").size(10, 10).on(&ElementProps::on_drag, counts));
  });
  const std::string path = f.core().tree.nodes[keyed(f, "d")].path;
  auto step = [&](DragPhase phase) {
    DragData data;
    data.phase = phase;
    push_input_record(f.core().pending_input, input::Drag{path, {}, data});
  };
  step(DragPhase::down);
  for (int i = 0; i < 3; ++i) step(DragPhase::move);
  step(DragPhase::up);
  step(DragPhase::down);
  f.apply_pending();
  EXPECT_EQ(seen, (std::vector<float>{0, 1, 2, 3, 4, 0}));
  EXPECT_EQ(motion, (std::vector<bool>{false, true, true, true, false, false}));
}

// The exact-path lookup trusts an identity only while it still names a
// node of that path.
TEST(InputDispatch, AKeyedLookupRefusesAnIdentityThatMovedToAnotherPath) {
  HubFixture f;
  f.commit([&](Cx&) { return Element().child(Element().key("field").size(10, 10)); });
  const uint32_t node = keyed(f, "field");
  const std::string path = f.core().tree.nodes[node].path;
  EXPECT_EQ(keyed_node_index(f.core(), path), node);
  EXPECT_FALSE(keyed_node_index(f.core(), "elsewhere"));
  f.core().tree.path_ids.emplace("stale", f.core().tree.nodes[node].node_id);
  EXPECT_FALSE(keyed_node_index(f.core(), "stale"));
}

// Parked handlers of one path are used oldest first; an element back in the
// tree answers with its own handler, and the parked one is gone with it.
TEST(InputDispatch, ParkedHoverHandlersGoOldestFirstAndGiveWayToALiveElement) {
  HubFixture f;
  f.commit([&](Cx&) {
    return Element().child(
        Element().key("back").size(10, 10).on_hover_change(HubFixture::logger("live")));
  });
  auto& parked = f.core().hub.orphan_hover_handlers;
  parked.emplace_back("gone", HubFixture::logger("older"));
  parked.emplace_back("back", HubFixture::logger("stale"));
  parked.emplace_back("gone", HubFixture::logger("newer"));
  for (const char* key : {"gone", "back", "gone"})
    push_input_record(f.core().pending_input, input::HoverChange{key, false});
  f.apply_pending();
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"older", "live", "newer"}));
  EXPECT_TRUE(parked.empty());
}

// A link handler that declines is counted like any pointer handler: its
// pointer requests are dropped and the record reports false.
TEST(InputDispatch, ADeclinedLinkIsCountedAndLosesItsPointerRequests) {
  HubFixture f;
  auto answer = [](TestState& s, HandlerContext& cx, std::string_view target) {
    s.calls.push_back("open " + std::string(target));
    cx.requests->pointer_context = std::array<float, 2>{3, 4};
    return s.answer;
  };
  f.commit([&](Cx&) {
    Element text = text_element("see docs").key("t").selectable();
    element_text_make_mut(text.text).links.push_back(TextSpan{"docs", std::nullopt, "link", 4, 8});
    text = std::move(text).on_link<TestState>(answer).on_link_secondary(
        link_secondary_handler<TestState>([answer](TestState& s, HandlerContext& cx,
                                                   std::string_view target,
                                                   Point) { return answer(s, cx, target); }));
    return Element().child(std::move(text));
  });
  const std::string path = f.core().tree.nodes[keyed(f, "t")].path;
  for (const bool taken : {false, true}) {
    f.app().answer = taken;
    f.frame_requests = {};
    push_input_record(f.core().pending_input, input::Link{path, 0});
    push_input_record(f.core().pending_input, input::LinkSecondary{path, 0, 1, 2});
    EXPECT_EQ(f.apply_pending(), (std::vector<bool>{taken, taken}));
    EXPECT_EQ(f.frame_requests.pointer_context.has_value(), taken);
  }
  EXPECT_EQ(f.core().hub.decline_counter, 2u);
  EXPECT_EQ(f.app().calls.size(), 4u);
}

TEST(InputDispatch, AHandlerOfAnotherStateTypeStopsTheProgram) {
  HubFixture f;
  struct Other {};
  EventHandler wrong = on_state<Other>([](Other&, HandlerContext&, Point) {});
  f.commit([&](Cx&) { return Element().child(button("b", wrong)); });
  push_input_record(f.core().pending_input, input::Press{"b", {}});
  EXPECT_DEATH(f.apply_pending(), "handler registered for a different state type");
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(FrameInput, TheFrameDispatchesRecordsAndCommitsWhatTheyChanged) {
  HubFixture f;
  int builds = 0;
  f.core().frame.view = [&](Cx&) {
    ++builds;
    const std::string label = std::to_string(f.app().calls.size());
    return Element().child(
        Element().key("b").size(100, 40).on_press(HubFixture::logger("press " + label)));
  };
  f.core().tree.dirty = 1;
  frame_tick(f.core(), 0, 1.0 / 60);
  const int first = builds;
  push_input_record(f.core().pending_input, input::Press{"b", {}});
  frame_tick(f.core(), 0, 1.0 / 60);
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"press 0"}));
  EXPECT_GT(builds, first);
  EXPECT_TRUE(f.core().frame.seen_reasons.has(CommitReason::input));
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(InputDispatch, TheRootHearsTheWindowFocusAndMayDecline) {
  HubFixture f;
  auto root = [](TestState& s, HandlerContext& cx, bool focused) {
    s.calls.push_back(focused ? "focus in" : "focus out");
    cx.requests->title = focused ? "in" : "out";
    return s.answer;
  };
  f.commit([&](Cx&) { return Element().on_window_focus<TestState>(root).child(Element()); });
  push_input_record(f.core().pending_input, input::WindowFocus{true});
  push_input_record(f.core().pending_input, input::WindowFocus{false});
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{true, true}));
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"focus in", "focus out"}));
  EXPECT_EQ(f.frame_requests.title, "out");

  // A declined change is counted and reports false.
  f.app().answer = false;
  push_input_record(f.core().pending_input, input::WindowFocus{true});
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{false}));
  EXPECT_EQ(f.core().hub.decline_counter, 1u);

  // A root without the handler: nothing is called.
  f.commit([&](Cx&) { return Element().child(Element()); });
  push_input_record(f.core().pending_input, input::WindowFocus{true});
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{false}));
}

TEST(InputDispatch, ReadBackKindsReachTheirElements) {
  HubFixture f;
  using Values = std::array<float, 4>;
  auto values = [](std::string name, const Values& v) {
    return name + " " + std::to_string(int(v[0])) + "," + std::to_string(int(v[3]));
  };
  auto rect = [&](TestState& s, HandlerContext&, const Values& v) {
    s.calls.push_back(values("rect", v));
  };
  auto offset = [&](TestState& s, const Values& v) { s.calls.push_back(values("offset", v)); };
  auto paint = [&](TestState& s, HandlerContext&, const Values& v) {
    s.calls.push_back(values("paint", v));
  };
  auto flag = [](std::string name) {
    return [name](TestState& s, bool on) { s.calls.push_back(name + (on ? " yes" : " no")); };
  };
  f.commit([&](Cx&) {
    return Element().child(Element()
                               .key("box")
                               .size(100, 40)
                               .on_rect<TestState>(rect)
                               .on_offset_rect<TestState>(offset)
                               .on_scroll_end<TestState>(flag("end"))
                               .on_scroll_away<TestState>(flag("away"))
                               .on_paint_read<TestState>(paint));
  });
  WindowRuntimeCore& w = f.core();
  push_input_record(w.pending_input, input::ElementRect{"box", {5, 6, 100, 40}});
  push_input_record(w.pending_input, input::ElementOffsetRect{"box", {7, 8, 100, 41}});
  push_input_record(w.pending_input, input::ScrollEndState{"box", true});
  push_input_record(w.pending_input, input::ScrollAwayState{"box", false});
  push_input_record(w.pending_input, input::PaintRead{"box", {1, 2, 3, 4}, 0});
  push_input_record(w.pending_input, input::ElementRect{"gone", {}});
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{true, true, true, true, true, false}));
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"rect 5,40", "offset 7,41", "end yes",
                                                     "away no", "paint 1,4"}));
}

// The range handler's own answer is the record's result, so a list that
// did nothing with its rows asks for no layout.
TEST(InputDispatch, AVisibleRangeReportsWhatItsHandlerAnswers) {
  HubFixture f;
  f.commit([](Cx&) {
    Element list =
        Element()
            .key("list")
            .column()
            .growth(GrowthSpec{})
            .virtualize(40)
            .on_visible_rows<TestState>([](TestState& s, size_t first, size_t last) {
              s.calls.push_back("rows " + std::to_string(first) + "-" + std::to_string(last));
              return s.answer;
            });
    for (int i = 0; i < 20; ++i)
      list = std::move(list).child(Element().key("r" + std::to_string(i)).height(40));
    return Element().key("root").fill().child(
        Element().key("view").width(300).height(200).column().scroll().child(std::move(list)));
  });
  f.core().pending_input.clear();
  std::string path;
  for (const RetainedNode& n : f.core().tree.nodes)
    if (n.key == "list") path = n.path;
  for (const bool answer : {false, true}) {
    f.app().answer = answer;
    push_input_record(f.core().pending_input, input::VisibleRange{path, 0, 5});
    EXPECT_EQ(f.apply_pending(), (std::vector<bool>{answer}));
  }
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"rows 0-5", "rows 0-5"}));
}

TEST(InputDispatch, TheLayoutPassReportsRectanglesOfListeningElements) {
  HubFixture f;
  std::vector<std::array<float, 4>> seen;
  auto record = [&seen](TestState&, HandlerContext&, const std::array<float, 4>& r) {
    seen.push_back(r);
  };
  f.commit([&](Cx&) {
    return Element()
        .child(Element().key("quiet").size(10, 10))
        .child(Element().key("heard").size(100, 40).on_rect<TestState>(record));
  });
  WindowRuntimeCore& w = f.core();
  EXPECT_TRUE(layout_read_pass(w, false, LayoutCallbackKind::window));
  ASSERT_EQ(w.pending_input.size(), 1u);
  EXPECT_EQ(std::get<input::ElementRect>(w.pending_input[0].payload).key.ends_with("heard"), true);
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{true}));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0][2], 100);
  EXPECT_EQ(seen[0][3], 40);
  // Unmoved: nothing more; nobody listens for the screen kind.
  EXPECT_FALSE(layout_read_pass(w, false, LayoutCallbackKind::window));
  EXPECT_FALSE(layout_read_pass(w, false, LayoutCallbackKind::screen));
}

}  // namespace
}  // namespace oskel
