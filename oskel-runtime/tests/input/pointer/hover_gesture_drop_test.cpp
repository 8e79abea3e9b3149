// Hover reports (at once and delayed), gestures offered to canvas slots,
// and files dropped on drop targets.

#include <gtest/gtest.h>

#include "oskel-motion/loop.h"
#include "oskel-motion/props.h"
#include "oskel-motion/store.h"
#include "oskel-runtime/drop_targets.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/gestures.h"
#include "oskel-runtime/hover.h"
#include "oskel-runtime/input_trace.h"
#include "oskel/canvas_input.h"
#include "pointer_fixture.h"

namespace oskel {
namespace {

using Strings = std::vector<std::string>;

Element hoverable(std::string_view key, float w, float h) {
  return Element().key(key).size(w, h).on_hover_change(HubFixture::logger(std::string(key)));
}

TEST(Hover, MovingBetweenElementsLeavesOneAndEntersTheOther) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element().row().child(hoverable("a", 100, 40)).child(hoverable("b", 100, 40));
  });
  handle_pointer_move(f.core(), 10, 10);
  EXPECT_EQ(f.take(), Strings{"enter #0/a"});
  handle_pointer_move(f.core(), 110, 10);
  EXPECT_EQ(f.take(), (Strings{"leave #0/a", "enter #0/b"}));
  pointer_left(f.core());
  EXPECT_EQ(f.take(), Strings{"leave #0/b"});
}

TEST(Hover, NestedElementsAreHoveredTogether) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element().child(Element()
                               .key("card")
                               .size(300, 100)
                               .row()
                               .on_hover_change(HubFixture::logger("card"))
                               .child(hoverable("button", 100, 40))
                               .child(Element().key("label").size(100, 40)));
  });
  handle_pointer_move(f.core(), 10, 10);
  EXPECT_EQ(f.take(), (Strings{"enter #0/card", "enter #0/card/button"}));
  handle_pointer_move(f.core(), 150, 10);
  EXPECT_EQ(f.take(), Strings{"leave #0/card/button"});
}

// The candidates name every hovered element under the pointer and, apart,
// the nodes among them that were not hovered before: the ones whose motion
// may hold hover still.
TEST(Hover, CandidatesMarkTheNodesNotHoveredBefore) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element().child(Element()
                               .key("card")
                               .size(300, 100)
                               .row()
                               .on_hover_change(HubFixture::logger("card"))
                               .child(hoverable("button", 100, 40)));
  });
  // Elements that listen for hover, but no pointer: nobody is hovered.
  ASSERT_TRUE(hover_candidates(f.core()).has_value());
  EXPECT_TRUE(hover_candidates(f.core())->keys.empty());
  f.core().pointer.pointer_position = std::array<float, 2>{10, 10};
  auto candidates = hover_candidates(f.core());
  ASSERT_TRUE(candidates);
  EXPECT_EQ(candidates->keys, (Strings{"#0/card", "#0/card/button"}));
  ASSERT_EQ(candidates->new_indices.size(), 2u);
  EXPECT_EQ(f.core().tree.nodes[candidates->new_indices[1]].path, "#0/card/button");
  f.core().hub.hovered_keys = {"#0/card"};
  candidates = hover_candidates(f.core());
  ASSERT_TRUE(candidates);
  EXPECT_EQ(candidates->keys.size(), 2u);
  ASSERT_EQ(candidates->new_indices.size(), 1u);
  EXPECT_EQ(f.core().tree.nodes[candidates->new_indices[0]].path, "#0/card/button");
}

TEST(Hover, EnterDelayIsHonouredAndLeavingFirstCancelsIt) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element().child(Element()
                               .key("tip")
                               .size(100, 40)
                               .on_hover_change(HubFixture::logger("tip"))
                               .hover_delay(0, 500'000'000, 0, 0));
  });
  f.at(1.0);
  handle_pointer_move(f.core(), 10, 10);
  EXPECT_EQ(f.take(), Strings{});
  const auto& wakes = f.core().frame.wake_times;  // the wall clock starts at 0 here
  EXPECT_NE(std::find(wakes.begin(), wakes.end(), 0.5), wakes.end());
  apply_due_hover_changes(f.core(), 1.4);
  EXPECT_EQ(f.take(), Strings{});
  apply_due_hover_changes(f.core(), 1.5);
  EXPECT_EQ(f.take(), Strings{"enter #0/tip"});
  // Out and back in before the leave: the leave is reported at once (no
  // leave delay); in again restarts the enter delay.
  handle_pointer_move(f.core(), 500, 500);
  EXPECT_EQ(f.take(), Strings{"leave #0/tip"});
  f.at(2.0);
  handle_pointer_move(f.core(), 10, 10);
  f.at(2.3);
  handle_pointer_move(f.core(), 500, 500);
  apply_due_hover_changes(f.core(), 3.0);
  EXPECT_EQ(f.take(), Strings{});
}

TEST(Hover, AnElementRemovedWhileHoveredStillHearsTheLeave) {
  PointerFixture f;
  bool shown = true;
  const auto view = [&shown](Cx&) {
    Element root = Element().child(Element().key("pad").size(10, 10));
    if (shown) root = std::move(root).child(hoverable("a", 100, 40));
    return root;
  };
  f.show(view);
  handle_pointer_move(f.core(), 20, 10);
  f.apply_pending();
  shown = false;
  f.show(view);  // the commit alone tells it
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{true}));
  EXPECT_EQ(f.app().calls, (Strings{"a", "a"}));
  EXPECT_TRUE(f.core().hub.orphan_hover_handlers.empty());
  refresh_hover(f.core());  // and only once
  EXPECT_TRUE(f.core().pending_input.empty());
}

// A key resolves to its node with whether the node takes hover: a disabled
// one is found but not enabled, and a key nothing carries finds nothing.
TEST(Hover, KeysResolveToTheirNodeAndWhetherItTakesHover) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element()
        .row()
        .child(hoverable("a", 100, 40))
        .child(hoverable("off", 100, 40).disabled());
  });
  const auto a = node_index_by_key(f.core(), "#0/a");
  ASSERT_TRUE(a);
  EXPECT_TRUE(a->enabled);
  EXPECT_EQ(a->index, *node_by_key(f.core(), "#0/a"));
  const auto off = node_index_by_key(f.core(), "#0/off");
  ASSERT_TRUE(off);
  EXPECT_FALSE(off->enabled);
  EXPECT_FALSE(node_index_by_key(f.core(), "#0/gone"));
}

// Once a modal panel shows, an element outside its reach no longer takes
// hover: it is found but not enabled, and hover held still drops it, while
// the panel's own child keeps its hover.
TEST(Hover, AModalPanelTakesHoverFromWhatLiesOutsideIt) {
  PointerFixture f;
  bool modal = false;
  const auto view = [&modal](Cx&) {
    Element root = Element().child(hoverable("a", 100, 40));
    if (modal)
      root = std::move(root).child(Element().key("panel").modal().child(hoverable("b", 100, 40)));
    return root;
  };
  f.show(view);
  handle_pointer_move(f.core(), 10, 10);
  EXPECT_EQ(f.take(), Strings{"enter #0/a"});
  modal = true;
  f.show(view);
  f.take();
  ASSERT_TRUE(node_index_by_key(f.core(), "#0/a"));
  EXPECT_FALSE(node_index_by_key(f.core(), "#0/a")->enabled);
  EXPECT_TRUE(node_index_by_key(f.core(), "#0/panel/b")->enabled);
  f.core().hub.hovered_keys = {"#0/a", "#0/panel/b"};
  update_hover_targets(f.core(), {"#0/a"}, true);
  EXPECT_EQ(f.take(), Strings{"leave #0/a"});
  EXPECT_EQ(f.core().hub.hovered_keys, Strings{"#0/panel/b"});
}

TEST(Hover, HoverHoldsStillWhileElementsMoveUnderAStillPointer) {
  PointerFixture f;
  f.show([](Cx&) {
    return Element().row().child(hoverable("a", 100, 40)).child(hoverable("b", 100, 40));
  });
  handle_pointer_move(f.core(), 50, 10);
  f.take();
  // The pointer rests; "b" slides under it (its frame is animating).
  const uint32_t b = *node_by_key(f.core(), "#0/b");
  MotionStore& store = f.core().motion.store;
  ensure_scalar_track(store, f.core().tree.nodes[b].node_id, prop::kFrame, 0, 0.0f);
  StartSpec spec;
  spec.transition = transition_spring(0.3f, 0.0f);
  const float target[] = {10.0f};
  motion_start_track(store, *motion_find_track(store, f.core().tree.nodes[b].node_id, prop::kFrame),
                     target, spec);
  f.core().pointer.input_motion = false;
  f.core().tree.nodes[b].window_rect = {0, 0, 200, 40};
  f.core().paint.rects[b] = {0, 0, 200, 40};
  update_pointer_hover(f.core(), 50, 10, true);
  EXPECT_TRUE(f.core().pointer.hover_frozen);
  EXPECT_EQ(f.take(), Strings{});
  // Moving the pointer by one unit follows the pointer at once.
  handle_pointer_move(f.core(), 51, 10);
  EXPECT_EQ(f.take(), Strings{"enter #0/b"});
}

// What holds hover still besides a moving frame: a spring of the element
// or an ancestor still on its way, a loop fading in, a flight; a tween of
// its hover level or a loop running steadily does not.
TEST(Hover, SpringsLoopsAndFlightsCountAsMotion) {
  enum class Setup {
    none,
    press_spring,
    parent_spring,
    hover_tween,
    loop_fading,
    loop_steady,
    flight
  };
  const struct Case {
    Setup setup;
    bool moving;
  } cases[] = {{Setup::none, false},         {Setup::press_spring, true},
               {Setup::parent_spring, true}, {Setup::hover_tween, false},
               {Setup::loop_fading, true},   {Setup::loop_steady, false},
               {Setup::flight, true}};
  for (const Case& c : cases) {
    PointerFixture f;
    f.show([](Cx&) {
      return Element().row().child(hoverable("a", 100, 40)).child(hoverable("b", 100, 40));
    });
    const uint32_t b = *node_by_key(f.core(), "#0/b");
    const NodeId id = f.core().tree.nodes[b].node_id;
    const NodeId parent = f.core().tree.nodes[*f.core().tree.nodes[b].parent].node_id;
    MotionStore& store = f.core().motion.store;
    const auto start = [&store](NodeId node, PropId prop, float from, float to, Transition t) {
      ensure_scalar_track(store, node, prop, 0, from);
      StartSpec spec;
      spec.transition = t;
      const float target[] = {to};
      motion_start_track(store, *motion_find_track(store, node, prop), target, spec);
    };
    LoopTrack loop = loop_track_new();
    switch (c.setup) {
      case Setup::none:
        break;
      case Setup::press_spring:
        start(id, prop::kPressScale, 1.0f, 0.96f, transition_spring(0.1f, 0.0f));
        break;
      case Setup::parent_spring:
        start(parent, prop::kPressLevel, 0.0f, 1.0f, transition_spring(0.1f, 0.0f));
        break;
      case Setup::hover_tween:
        start(id, prop::kHoverLevel, 1.0f, 0.0f, transition_tween(0.1f, easing_linear()));
        break;
      case Setup::loop_fading:
        loop.intensity = lane_track_new(transition_tween(0.3f, easing_linear()), 0.0f);
        lane_track_retarget(loop.intensity, 1.0f, 0.0);
        f.core().moves.loops.emplace(id, loop);
        break;
      case Setup::loop_steady:
        loop.intensity = lane_track_new(transition_tween(0.3f, easing_linear()), 1.0f);
        f.core().moves.loops.emplace(id, loop);
        break;
      case Setup::flight:
        f.core().moves.flights.push_back({id, {0, 0, 100, 40}});
        break;
    }
    EXPECT_EQ(node_in_motion(f.core(), b), c.moving) << static_cast<int>(c.setup);
  }
}

Element pressable(std::string_view key) {
  return Element().key(key).size(100, 40).on_press(
      EventHandler([](const StateAccess&, HandlerContext&, Point) { return true; }));
}

// A button with only a hover look and a help text queues no record when
// the pointer reaches it: the window must still know a frame is due.
TEST(Hover, AMoveOntoAnotherElementMakesTheHoverTargetStale) {
  PointerFixture f;
  f.show([](Cx&) { return Element().row().child(pressable("a")).child(pressable("b")); });
  handle_pointer_move(f.core(), 10, 10);
  EXPECT_TRUE(hover_target_stale(f.core()));
  paint_hover_step(f.core(), false);
  EXPECT_FALSE(hover_target_stale(f.core()));
  handle_pointer_move(f.core(), 20, 12);  // still on "a"
  EXPECT_FALSE(hover_target_stale(f.core()));
  handle_pointer_move(f.core(), 110, 10);
  EXPECT_TRUE(hover_target_stale(f.core()));
  paint_hover_step(f.core(), false);
  EXPECT_FALSE(hover_target_stale(f.core()));
  handle_pointer_move(f.core(), 300, 10);  // onto nothing
  EXPECT_TRUE(hover_target_stale(f.core()));
}

TEST(Hover, HoverChangeRecordsReachTheHandler) {
  PointerFixture f;
  f.show([](Cx&) { return Element().child(hoverable("a", 100, 40)); });
  handle_pointer_move(f.core(), 10, 10);
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{true}));
  EXPECT_EQ(f.app().calls, Strings{"a"});
}

GestureHandler gesture_logger(std::string name, bool answer) {
  return GestureHandler(
      [name, answer](const StateAccess& access, HandlerContext&, const GestureStep& step) {
        resolve_state<TestState>(access).calls.push_back(name + " " + std::to_string(step.delta));
        return answer;
      });
}

TEST(Gestures, PinchGoesInnermostFirstUntilOneTakesIt) {
  PointerFixture f;
  f.show([](Cx&) {
    Element inner = Element().key("inner").size(100, 100);
    canvas_handlers_mut(inner).pinch = gesture_logger("inner", false);
    Element outer = Element().key("outer").size(300, 300).child(std::move(inner));
    canvas_handlers_mut(outer).pinch = gesture_logger("outer", true);
    return Element().child(std::move(outer));
  });
  EXPECT_FALSE(
      queue_rotation(f.core(), 0.1f, 10, 10, GesturePhase::changed));  // nobody takes rotation
  EXPECT_TRUE(queue_pinch(f.core(), 0.5f, 10, 10, GesturePhase::changed));
  const auto& gesture = std::get<input::Gesture>(f.core().pending_input.at(0).payload);
  EXPECT_EQ(gesture.candidates, (Strings{"#0/outer/inner", "#0/outer"}));
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{true}));
  EXPECT_EQ(f.app().calls, (Strings{"inner 0.500000", "outer 0.500000"}));
  EXPECT_EQ(f.core().hub.decline_counter, 0u);
}

TEST(Gestures, CanvasPinchZoomsThroughTheDispatch) {
  struct Drawing {
    CanvasView view;
  };
  WindowRuntime<Drawing> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), {}};
  bind_app_state(window);
  WindowRequests requests;
  std::function<Element(Cx&)> view = [](Cx&) {
    Element picture = Element().key("picture").size(400, 400);
    attach_canvas_input<Drawing>(picture, [](Drawing& d) -> CanvasView& { return d.view; });
    return Element().child(std::move(picture));
  };
  run_commit(window.core, view, requests);
  build_paint(window.core);
  ASSERT_TRUE(queue_pinch(window.core, -0.99f, 100, 100, GesturePhase::changed));
  for (InputRecord& r : take_pending_input(window.core)) {
    EXPECT_TRUE(apply_input_record(window.core, r, requests));
  }
  EXPECT_FLOAT_EQ(window.app.view.zoom, 0.05f);
  EXPECT_TRUE(window.app.view.view_adjusted);
}

struct DropLog {
  static DropTarget md_only(bool with_reject) {
    DropTarget t;
    t.accepts = DropFilter([](std::string_view path) { return path.ends_with(".md"); });
    t.on_drop_files = items_logger("files");
    if (with_reject) t.on_drop_rejected = items_logger("rejected");
    t.on_drop_hover = hover_logger("hover");
    t.on_reject_hover = hover_logger("reject-hover");
    t.on_drag_move =
        DropMoveHandler([](const StateAccess& a, HandlerContext&, const DragPosition& p) {
          resolve_state<TestState>(a).calls.push_back("move " + std::to_string(int(p.local.x)));
        });
    return t;
  }
  static DropItemsHandler items_logger(std::string name) {
    return DropItemsHandler(
        [name](const StateAccess& a, HandlerContext&, const std::vector<std::string>& items) {
          std::string line = name;
          for (const auto& i : items) line += " " + i;
          resolve_state<TestState>(a).calls.push_back(line);
        });
  }
  static DropHoverHandler hover_logger(std::string name) {
    return DropHoverHandler([name](const StateAccess& a, HandlerContext&, bool entering) {
      resolve_state<TestState>(a).calls.push_back(name + (entering ? " in" : " out"));
    });
  }
};

Element drop_area(DropTarget target) {
  Element e = Element().key("drop").size(200, 200);
  ElementProps props = clone_element_props(default_props());
  props.drop_target = make_rc<DropTarget>(std::move(target));
  e.props = make_rc<ElementProps>(std::move(props));
  return Element().child(Element().key("pad").size(10, 10)).child(std::move(e));
}

TEST(DropTargets, AcceptedItemsThenRefusedOnes) {
  PointerFixture f;
  f.core().hub.trace.trace_on = true;
  f.show([](Cx&) { return drop_area(DropLog::md_only(true)); });
  file_drag_moved(f.core(), {50, 50}, {"a.md", "b.png"});
  file_drag_moved(f.core(), {60, 50}, {"a.md", "b.png"});
  file_dropped(f.core(), std::array<float, 2>{60, 50}, {"a.md", "b.png", "c.md"});
  f.apply_pending();
  EXPECT_EQ(f.app().calls, (Strings{"hover in", "move 40", "move 50", "hover out",
                                    "files a.md c.md", "rejected b.png"}));
  const auto& log = f.core().hub.trace.trace_log;
  EXPECT_NE(std::find(log.begin(), log.end(), "drop-files:2:#0/drop"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "drop-rejected:1:#0/drop"), log.end());
}

TEST(DropTargets, RefusedDragHoversAsRejectedAndNeverMoves) {
  PointerFixture f;
  f.show([](Cx&) { return drop_area(DropLog::md_only(true)); });
  file_drag_moved(f.core(), {50, 50}, {"b.png"});
  file_drag_moved(f.core(), {50, 60}, {"a.md"});
  file_drag_left(f.core());
  f.apply_pending();
  EXPECT_EQ(f.app().calls,
            (Strings{"reject-hover in", "reject-hover out", "hover in", "move 40", "hover out"}));
}

// A drag that rests while the window changes under it: the host's look in
// a step without drag events finds what lies there now.
TEST(DropTargets, ARestingDragIsEvaluatedAgainWhenTheWindowChanges) {
  PointerFixture f;
  f.show([](Cx&) { return drop_area(DropLog::md_only(false)); });
  file_drag_moved(f.core(), {50, 50}, {"a.md"});
  EXPECT_EQ(f.core().pointer.file_drag.current_target,
            (std::pair<std::string, bool>{"#0/drop", true}));
  f.apply_pending();
  // Nothing changed: nothing queued.
  EXPECT_FALSE(file_drag_reevaluate(f.core(), {50, 50}));
  // Over the same target at a new place: one re-evaluation waits at a time.
  EXPECT_TRUE(file_drag_reevaluate(f.core(), {70, 50}));
  EXPECT_FALSE(file_drag_reevaluate(f.core(), {80, 50}));
  f.apply_pending();
  EXPECT_FALSE(f.core().pointer.file_drag.reevaluate_pending);
  // The target went away under the drag: it hears that the drag left.
  f.show([](Cx&) { return Element().child(Element().key("pad").size(10, 10)); });
  EXPECT_TRUE(file_drag_reevaluate(f.core(), {80, 50}));
  EXPECT_FALSE(f.core().pointer.file_drag.current_target);
  f.apply_pending();
  EXPECT_EQ(f.app().calls, (Strings{"hover in", "move 40", "move 70", "hover out"}));
}

TEST(DropTargets, OutsideEveryTargetTheRootsTargetOrNothing) {
  PointerFixture f;
  DropTarget plain = DropLog::md_only(false);
  plain.on_reject_hover = {};
  f.show([plain](Cx&) { return drop_area(plain); });
  // A refusing target without reject callbacks is no target.
  EXPECT_FALSE(drop_target_at(f.core(), std::array<float, 2>{50, 50}, {"b.png"}).has_value());
  EXPECT_FALSE(drop_target_at(f.core(), std::array<float, 2>{900, 50}, {"a.md"}).has_value());
  EXPECT_EQ(drop_target_at(f.core(), std::array<float, 2>{50, 50}, {"a.md"}),
            (std::pair<std::string, bool>{"#0/drop", true}));
  EXPECT_EQ(partition_items(plain, {"x.md", "y.txt"}),
            (std::pair<Strings, Strings>{{"x.md"}, {"y.txt"}}));
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

// Rows with a focus fill take focus under the pointer and give it back on
// empty space; focus given by a click stays.
TEST(HoverFocus, RowsWithAFocusFillFollowThePointer) {
  PointerFixture f;
  f.show([](Cx&) {
    const auto row = [](std::string_view key, bool fill) {
      Element e = Element().key(key).size(200, 40).focusable().on_press(HubFixture::logger("p"));
      if (fill) e = std::move(e).focus_fill(Color{0.2f, 0.4f, 1, 0.2f});
      return e;
    };
    return Element()
        .size(400, 400)
        .column()
        .child(row("a", true))
        .child(row("b", true))
        .child(row("plain", false));
  });
  const auto move_and_apply = [&](float x, float y) {
    handle_pointer_move(f.core(), x, y);
    update_pointer_hover(f.core(), x, y, false);  // the frame's hover step
    std::vector<std::string> seen;
    for (const InputRecord& r : f.core().pending_input) {
      if (std::holds_alternative<input::PointerFocus>(r.payload))
        seen.push_back(PointerFixture::describe(r));
    }
    f.apply_pending();
    return seen;
  };
  EXPECT_EQ(move_and_apply(10, 10), Strings{"pointer-focus #0/a"});
  EXPECT_EQ(f.core().focus.focused_path, "#0/a");
  EXPECT_FALSE(f.core().focus.focus_visible);
  EXPECT_EQ(move_and_apply(10, 50), Strings{"pointer-focus #0/b"});
  EXPECT_EQ(f.core().focus.focused_path, "#0/b");
  // Staying on the row asks nothing more.
  EXPECT_EQ(move_and_apply(20, 50), Strings{});
  // A row without a fill does not take focus, and gives back the pointer's.
  EXPECT_EQ(move_and_apply(10, 90), Strings{"pointer-focus -"});
  EXPECT_FALSE(f.core().focus.focused_path);
  EXPECT_EQ(move_and_apply(10, 10), Strings{"pointer-focus #0/a"});
  EXPECT_EQ(move_and_apply(10, 300), Strings{"pointer-focus -"});
  EXPECT_FALSE(f.core().focus.focused_path);

  // Focus the user gave some other way stays when the pointer moves off.
  focus_element(f.core(), "#0/plain", true);
  EXPECT_EQ(move_and_apply(10, 90), Strings{});
  EXPECT_EQ(move_and_apply(10, 300), Strings{});
  EXPECT_EQ(f.core().focus.focused_path, "#0/plain");
}

}  // namespace
}  // namespace oskel
