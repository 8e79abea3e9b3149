/*
 * Sends focus gains and losses through window_focus_changed and reads what they leave: records in
 * pending_input, calls of the hook, and hover, press, click and modifier state. A repeated gain
 * does nothing, while a repeated loss still ends presses and queued gestures. The listener tests
 * commit a view and clear the dirty flag before the change, so that the committed tree decides
 * whether a focus record is queued.
 */
#include "oskel-runtime/window_focus.h"

#include <gtest/gtest.h>

#include "hub_fixture.h"
#include "oskel-runtime/playground_stage.h"

namespace oskel {
namespace {

// Keeps the queue's order, so comparing the result checks the sequence of the records as well as
// their kinds.
std::vector<InputKind> kinds(const WindowRuntimeCore& w) {
  std::vector<InputKind> out;
  for (const InputRecord& r : w.pending_input) out.push_back(r.kind());
  return out;
}

TEST(WindowFocus, ALossRunsTheHookOnceAndEndsHoverAndModifiers) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  std::vector<bool> hook_calls;
  w.hub.focus_hook = [&](WindowRuntimeCore&, bool focused, WindowRequests& r) {
    hook_calls.push_back(focused);
    // A title the hook puts in its requests has reached window_title by the time
    // window_focus_changed returns.
    r.title = focused ? "in" : "out";
  };
  window_focus_changed(w, true);
  window_focus_changed(w, true);  // the same again: nothing
  EXPECT_EQ(hook_calls, (std::vector<bool>{true}));
  EXPECT_EQ(w.window.window_title, "in");
  // Drops the gain's records, so the kinds compared below come from the loss alone.
  w.pending_input.clear();

  w.keys.modifiers = {1, 0, 0, 1, 0};
  w.hub.hovered_keys = {"outer", "inner"};
  w.pointer.interaction_keys[0] = "pressed";
  w.focus.last_focused_path = "field";
  window_focus_changed(w, false);
  // The pointer's work ends (hover leaves) before the loss is heard.
  EXPECT_EQ(kinds(w), (std::vector<InputKind>{InputKind::hover_change, InputKind::hover_change,
                                              InputKind::window_focus, InputKind::key_event}));
  // Leaves are queued in the order of hovered_keys, the outer element before the inner one.
  EXPECT_EQ(std::get<input::HoverChange>(w.pending_input[0].payload).key, "outer");
  EXPECT_FALSE(w.focus.last_focused_path);
  EXPECT_EQ(w.keys.modifiers, (std::array<uint8_t, 5>{}));
  // Stays set through the second loss; the gain at the end of the test lifts it.
  EXPECT_TRUE(w.hub.hover_enter_suppressed);
  EXPECT_FALSE(w.pointer.interaction_keys[0]);

  // A second loss: no hook, no records, but held elements go again.
  w.pending_input.clear();
  w.pointer.interaction_keys[1] = "again";
  w.hub.hovered_keys = {"kept"};
  window_focus_changed(w, false);
  EXPECT_EQ(hook_calls, (std::vector<bool>{true, false}));
  EXPECT_TRUE(w.pending_input.empty());
  // Hover state is ended by the first loss only: a key put in afterwards survives the second,
  // while the pressed key beside it is cleared.
  EXPECT_EQ(w.hub.hovered_keys, (std::vector<std::string>{"kept"}));
  EXPECT_FALSE(w.pointer.interaction_keys[1]);

  window_focus_changed(w, true);
  EXPECT_FALSE(w.hub.hover_enter_suppressed);
}

// Every loss, the second too, ends a pinch still queued mid-way; the click
// count starts afresh unless a queued gesture may still continue it.
TEST(WindowFocus, ALossEndsQueuedGesturesAndTheClickCount) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  // Takes the first loss out of the way, so both passes of the loop test a repeated one.
  window_focus_changed(w, false);
  for (bool with_gesture : {true, false}) {
    w.pending_input.clear();
    if (with_gesture) {
      GestureEvent pinch;
      // A pinch that is under way: without the loss, the queue would hold no end for it.
      pinch.phase = GesturePhase::changed;
      push_input_record(w.pending_input, input::Gesture{{"canvas"}, pinch});
    }
    // Both memories hold a second click at the same spot, so a count of 2 below means kept and 0
    // means started afresh.
    w.pointer.click_counter = {"row", 1.0, {4, 4}, 2};
    w.pointer.edit_last_press = TextPressMemory{"field", 1.0, {4, 4}, 2};
    const uint64_t sequence = w.scroll.wheel_sequence;
    // A second loss in a row: the count and the sequence start afresh again.
    window_focus_changed(w, false);
    EXPECT_GT(w.scroll.wheel_sequence, sequence) << with_gesture;
    if (with_gesture) {
      // The queued record at index 0 now reads ended instead of changed, so its target hears the
      // pinch finish.
      const auto& gesture = std::get<input::Gesture>(w.pending_input.at(0).payload);
      EXPECT_EQ(gesture.event.phase, GesturePhase::ended);
      EXPECT_EQ(w.pointer.click_counter.count, 2u);
      EXPECT_TRUE(w.pointer.edit_last_press);
    } else {
      // With no gesture queued, nothing can continue the clicks, so the count, its key and the
      // text press all go.
      EXPECT_EQ(w.pointer.click_counter.count, 0u);
      EXPECT_FALSE(w.pointer.click_counter.key);
      EXPECT_FALSE(w.pointer.edit_last_press);
    }
  }
}

// An element already reported as hovered is owed a leave; one still waiting for its delayed enter
// is not, and its entry is simply dropped.
TEST(WindowFocus, ALossEndsDelayedHoverReportsAtOnce) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  window_focus_changed(w, true);
  w.pending_input.clear();
  // A tooltip reported shown, and a hover card whose enter is not yet due.
  w.pointer.reported_hover_keys = {"tip"};
  w.pointer.pending_hover_changes.push_back({"card", true, 5.0});
  window_focus_changed(w, false);
  std::vector<std::pair<std::string, bool>> changes;
  for (const InputRecord& r : w.pending_input)
    if (const auto* c = std::get_if<input::HoverChange>(&r.payload))
      changes.emplace_back(c->key, c->hovered);
  // Only "tip" gets a record. A leave for "card" would end a hover that was never reported.
  EXPECT_EQ(changes, (std::vector<std::pair<std::string, bool>>{{"tip", false}}));
  EXPECT_TRUE(w.pointer.reported_hover_keys.empty());
  EXPECT_TRUE(w.pointer.pending_hover_changes.empty());
}

TEST(WindowFocus, TheRecordIsQueuedOnlyForARootThatListens) {
  HubFixture f;
  WindowRuntimeCore& w = f.core();
  // Before the first commit the coming root may listen.
  window_focus_changed(w, true);
  EXPECT_EQ(kinds(w), (std::vector<InputKind>{InputKind::window_focus}));
  w.pending_input.clear();

  f.commit([](Cx&) { return Element().child(Element()); });
  // With no further commit due, the loss is judged by the tree just committed, whose root has no
  // focus handler.
  w.tree.dirty = 0;
  window_focus_changed(w, false);
  // The key_event of a loss does not depend on a listener; the focus record does, and is left out.
  EXPECT_EQ(kinds(w), (std::vector<InputKind>{InputKind::key_event}));
  w.pending_input.clear();

  f.commit([](Cx&) {
    return Element().on_window_focus<TestState>(
        [](TestState& s, HandlerContext&, bool in) { s.calls.push_back(in ? "in" : "out"); });
  });
  w.tree.dirty = 0;
  window_focus_changed(w, true);
  EXPECT_EQ(kinds(w), (std::vector<InputKind>{InputKind::window_focus}));
  // One record was queued, so there is one result, and the handler has run once.
  EXPECT_EQ(f.apply_pending(), (std::vector<bool>{true}));
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"in"}));
}

// In the playground the view it shows hears it: in its stage, padded or
// not, and below its closed bar alike.
TEST(WindowFocus, InThePlaygroundTheViewItShowsHearsIt) {
  // "stage" puts the view right under the stage, "padded" puts a margin element between them, and
  // "closed" has no stage element but a second child after the view.
  for (const std::string frame : {"stage", "padded", "closed"}) {
    SCOPED_TRACE(frame);
    HubFixture f;
    WindowRuntimeCore& w = f.core();
    w.tooling.playground_stage = std::make_unique<PlaygroundStage>();
    f.commit([&](Cx&) {
      Element view = Element().key("story").on_window_focus<TestState>(
          [](TestState& s, HandlerContext&, bool in) { s.calls.push_back(in ? "in" : "out"); });
      Element around =
          frame == "closed"
              ? Element().key("playground-closed").child(std::move(view)).child(Element())
          : frame == "padded"
              ? Element()
                    .key("playground-stage-1")
                    .child(Element().key("playground-margin").child(std::move(view)))
              : Element().key("playground-stage-1").child(std::move(view));
      // The root has no handler and its first child is the sidebar, so the record is queued only
      // if the listener is looked for at the shown view.
      return Element().key("playground").child(Element().key("sidebar")).child(std::move(around));
    });
    w.tree.dirty = 0;
    window_focus_changed(w, true);
    EXPECT_EQ(kinds(w), (std::vector<InputKind>{InputKind::window_focus}));
    EXPECT_EQ(f.apply_pending(), (std::vector<bool>{true}));
    EXPECT_EQ(f.app().calls, (std::vector<std::string>{"in"}));
  }
}

}  // namespace
}  // namespace oskel
