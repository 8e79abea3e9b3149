// Keys handled as they arrive: an idle window edits at once and commits in
// the next frame; a busy one queues, and nothing overtakes what waits.

#include "oskel-runtime/key_entry.h"

#include <gtest/gtest.h>

#include "oskel-runtime/focus.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel-runtime/window_focus.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace oskel {
namespace {

struct Pad {
  EditModel field = edit_model_from_str("");
  std::vector<std::string> calls;
};

struct EntryFixture {
  WindowRuntime<Pad> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), Pad{}};

  EntryFixture() {
    bind_app_state(window);
    core().frame.view = [](Cx&) {
      Element box = text_box_element(edit_model_from_str(""), TextStyle{});
      box = std::move(box).key("field").size(300, 40);
      box = std::move(box).edits<Pad>([](Pad& p) -> EditModel& { return p.field; });
      Element drag = Element().key("d").size(100, 40).on(
          &ElementProps::on_drag, on_state<Pad>([](Pad& p, HandlerContext&, Point) {
            p.calls.push_back("drag");
            return true;
          }));
      return Element().key("root").fill().row().child(std::move(box)).child(std::move(drag));
    };
    core().keys.window_key_handler = on_key_state<Pad>([](Pad& p, const KeyInput& k) {
      p.calls.push_back("window " + std::string(k.value.kind == KeyKind::text
                                                    ? k.value.text.reveal()
                                                    : key_value_name(k.value)));
      return true;
    });
    core().tree.dirty = 1;
    frame();
  }
  WindowRuntimeCore& core() { return window.core; }
  Pad& app() { return window.app; }
  void frame() { frame_tick(core(), 0, 1.0 / 60); }
  // Focus on the field, and the frame that shows it.
  void focus_field() {
    for (const RetainedNode& n : core().tree.nodes)
      if (n.key && *n.key == "field") focus_element(core(), n.path);
    frame();
  }
  bool type(std::string_view text, KeyModifiers m = {}) {
    input::KeyEvent event;
    event.signal = KeySignal::key(m, true, false, 30);
    event.key = KeyInput{KeyValue::typed(text), m};
    return key_event_entry(core(), std::move(event));
  }
  bool escape() {
    input::KeyEvent event;
    event.signal = KeySignal::key({}, true, false, KeySignal::kEscapeCode);
    event.key = KeyInput{KeyValue::of(KeyKind::escape), {}};
    return key_event_entry(core(), std::move(event));
  }
};

TEST(KeyEntry, TextTypedOrComposedTellsTheHostAfterTheFrame) {
  EntryFixture f;
  f.focus_field();
  f.core().frame.text_input_changed = false;
  f.frame();  // a frame without text input leaves the input method alone
  EXPECT_FALSE(f.core().frame.text_input_changed);
  for (const bool composed : {false, true}) {
    if (composed) {
      push_input_record(f.core().pending_input,
                        input::KeyEdit{KeyEditEvent{2, kiv::SecretString("b"), std::nullopt}});
    } else {
      f.type("a");
    }
    f.frame();
    EXPECT_TRUE(std::exchange(f.core().frame.text_input_changed, false)) << composed;
    EXPECT_FALSE(f.core().keys.text_input_changed) << composed;
  }
  EXPECT_EQ(f.app().field.text, "ab");
}

TEST(KeyEntry, AnIdleWindowEditsAtOnceAndLaterKeysQueueBehindTheCommit) {
  EntryFixture f;
  f.focus_field();
  const uint64_t commits = f.core().frame.commit_count;
  EXPECT_TRUE(f.type("a"));
  EXPECT_EQ(f.app().field.text, "a");  // before any frame
  EXPECT_TRUE(f.core().pending_input.empty());
  EXPECT_TRUE(f.core().frame.needs_frame);
  // The tree does not show "a" yet: the next key waits for the commit.
  EXPECT_FALSE(keys_dispatch_at_once(f.core()));
  EXPECT_TRUE(f.type("b"));
  EXPECT_EQ(f.app().field.text, "a");
  EXPECT_EQ(f.core().pending_input.size(), 1u);
  f.core().frame.seen_reasons = {};
  f.frame();
  EXPECT_EQ(f.app().field.text, "ab");
  EXPECT_GT(f.core().frame.commit_count, commits);
  EXPECT_TRUE(f.core().frame.seen_reasons.has(CommitReason::input));
  EXPECT_TRUE(keys_dispatch_at_once(f.core()));
}

// A key one of the window's bindings takes waits for the frame even in an
// idle window; other keys are still handled at once.
TEST(KeyEntry, AKeyABindingTakesWaitsForTheFrame) {
  EntryFixture f;
  f.core().keys.key_bindings.push_back({[](const KeyInput& key) {
                                          return key.modifiers.none() &&
                                                 key_value_eq(key.value, KeyValue::typed("z"));
                                        },
                                        on_key_state<Pad>([](Pad& p, const KeyInput&) {
                                          p.calls.push_back("bound z");
                                          return true;
                                        })});
  ASSERT_TRUE(keys_dispatch_at_once(f.core()));
  EXPECT_TRUE(f.type("z"));
  EXPECT_TRUE(f.app().calls.empty());
  EXPECT_EQ(f.core().pending_input.size(), 1u);
  f.frame();
  EXPECT_EQ(f.app().calls, std::vector<std::string>{"bound z"});
  ASSERT_TRUE(keys_dispatch_at_once(f.core()));
  EXPECT_TRUE(f.type("q"));
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"bound z", "window q"}));
}

TEST(KeyEntry, BusyWindowsQueueKeys) {
  // A key first in the queue counts as taken; one behind other records is
  // not known to be.
  struct Case {
    const char* name;
    void (*make_busy)(WindowRuntimeCore&);
    bool taken;
  };
  const Case cases[] = {
      {"state changed", [](WindowRuntimeCore& w) { w.tree.dirty = 1; }, true},
      {"layout only", [](WindowRuntimeCore& w) { w.tree.relayout = 1; }, true},
      {"records waiting",
       [](WindowRuntimeCore& w) { push_input_record(w.pending_input, input::ClearFocus{}); },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntryFixture f;
    c.make_busy(f.core());
    EXPECT_EQ(f.type("x"), c.taken);
    EXPECT_TRUE(f.app().calls.empty());
    ASSERT_FALSE(f.core().pending_input.empty());
    EXPECT_EQ(f.core().pending_input.back().kind(), InputKind::key_event);
    f.frame();
    EXPECT_EQ(f.app().calls, std::vector<std::string>{"window x"});
  }
  // Before the first commit there is no tree to route on.
  WindowRuntime<Pad> fresh{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), Pad{}};
  EXPECT_FALSE(keys_dispatch_at_once(fresh.core));
}

// Every phase of a host key takes its own road; in a busy window each road
// leaves its record in the queue, in order.
TEST(KeyEntry, TheHostsKeysTakeTheRoadTheirPhaseAsks) {
  EntryFixture f;
  f.core().tree.dirty = 1;  // busy: everything queues
  using Phase = HostKey::Phase;
  const auto host = [](Phase phase, std::optional<uint8_t> code, bool with_key) {
    HostKey key;
    key.phase = phase;
    key.code = code;
    if (with_key) key.key = KeyInput{KeyValue::typed("a"), {}};
    return key;
  };
  host_key_entry(f.core(), host(Phase::press, 30, true));
  host_key_entry(f.core(), host(Phase::repeat, 30, true));
  host_key_entry(f.core(), host(Phase::repeat, std::nullopt, true));
  host_key_entry(f.core(), host(Phase::press, std::nullopt, true));
  host_key_entry(f.core(), host(Phase::press, std::nullopt, false));  // nothing to say
  host_key_entry(f.core(), host(Phase::release, 30, true));
  host_key_entry(f.core(), host(Phase::modifiers_changed, std::nullopt, false));
  host_key_entry(f.core(), host(Phase::cleared, std::nullopt, false));
  std::vector<std::string> roads;
  for (const InputRecord& record : f.core().pending_input) {
    if (const auto* event = std::get_if<input::KeyEvent>(&record.payload)) {
      const KeySignal s = event->signal;
      roads.push_back(s.form() == KeySignal::Form::cleared             ? "cleared"
                      : s.form() == KeySignal::Form::modifiers_changed ? "modifiers"
                      : !s.pressed()                                   ? "signal up"
                      : s.repeat()                                     ? "event repeat"
                                                                       : "event");
    } else if (const auto* queued = std::get_if<input::QueuedKey>(&record.payload)) {
      roads.push_back(queued->repeat ? "queued repeat" : "queued");
    } else if (std::holds_alternative<input::KeyRelease>(record.payload)) {
      roads.push_back("release");
    }
  }
  EXPECT_EQ(roads, (std::vector<std::string>{"event", "event repeat", "queued repeat", "queued",
                                             "signal up", "release", "modifiers", "cleared"}));
}

TEST(KeyEntry, ReleasesAndModifierChangesOfAnIdleWindowQueueNothing) {
  EntryFixture f;
  key_signal_entry(f.core(), KeySignal::modifiers_changed({.shift = 1}));
  EXPECT_EQ(f.core().keys.modifiers, (std::array<uint8_t, 5>{1, 0, 0, 0, 0}));
  key_signal_entry(f.core(), KeySignal::key({}, false, false, 30));
  EXPECT_EQ(f.core().keys.modifiers, (std::array<uint8_t, 5>{}));
  EXPECT_TRUE(f.core().pending_input.empty());
  // So a key right after them is still dispatched at once.
  EXPECT_TRUE(f.type("q"));
  EXPECT_EQ(f.app().calls, std::vector<std::string>{"window q"});

  // With modifier keys tracked, a modifier pressed alone reaches handlers
  // in turn with the keys, through the queue.
  EntryFixture g;
  g.core().keys.modifier_keys.enabled = true;
  key_signal_entry(g.core(), KeySignal::key({.shift = 1}, true, false, 60));
  EXPECT_EQ(g.core().pending_input.size(), 1u);
}

TEST(KeyEntry, EscapeEndsAHeldDragAndGoesNoFurther) {
  EntryFixture f;
  build_paint(f.core());
  pointer_press(f.core(), 310, 10);  // on "d", right of the 300-wide field
  handle_pointer_move(f.core(), 330, 12);
  f.frame();
  f.app().calls.clear();
  EXPECT_TRUE(f.escape());
  // The press's end waits for the frame, which queues it behind what came
  // in before it: here a key typed after the Escape.
  EXPECT_FALSE(f.core().pointer.capture);
  EXPECT_TRUE(f.core().pending_input.empty());
  const std::optional<input::Drag>& up = f.core().pointer.pending_press;
  ASSERT_TRUE(up);
  EXPECT_EQ(up->data.phase, DragPhase::up);
  EXPECT_EQ(up->data.ended_without_release, 1);
  EXPECT_TRUE(f.type("q"));
  f.frame();
  EXPECT_FALSE(f.core().pointer.pending_press);
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"window q", "drag"}));  // no "window Escape"
  f.app().calls = {"drag"};
  // Without a held press Escape is an ordinary key.
  EXPECT_TRUE(f.escape());
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"drag", "window Escape"}));

  // The queued roads end a press the same way, and queue no key.
  for (bool signal : {true, false}) {
    pointer_press(f.core(), 310, 10);
    f.frame();
    ASSERT_TRUE(f.core().pointer.capture);
    if (signal) {
      handle_key_signal(f.core(), KeySignal::key({}, true, false, KeySignal::kEscapeCode));
    } else {
      queue_key_input(f.core(), KeyInput{KeyValue::of(KeyKind::escape), {}},
                      input::KeyRoute::window);
    }
    EXPECT_FALSE(f.core().pointer.capture);
    for (const InputRecord& r : f.core().pending_input) EXPECT_EQ(r.kind(), InputKind::drag);
    f.frame();
  }
}

// A drag selection ends with any key that is pressed, released or reset;
// an auto-repeat and a modifier change leave it going.
TEST(KeyEntry, KeysEndADragSelectionExceptRepeatsAndModifierChanges) {
  struct Case {
    const char* name;
    KeySignal signal;
    bool still_dragging;
  } cases[] = {
      {"press", KeySignal::key({}, true, false, 30), false},
      {"release", KeySignal::key({}, false, false, 30), false},
      {"reset", KeySignal::cleared(), false},
      {"repeat", KeySignal::key({}, true, true, 30), true},
      {"modifier change", KeySignal::modifiers_changed({.shift = 1}), true},
  };
  for (const Case& c : cases) {
    for (const bool as_event : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (as_event ? " event" : " signal"));
      EntryFixture f;
      f.core().selection.state.dragging = true;
      if (as_event) {
        input::KeyEvent event;
        event.signal = c.signal;
        key_event_entry(f.core(), std::move(event));
      } else {
        key_signal_entry(f.core(), c.signal);
      }
      EXPECT_EQ(f.core().selection.state.dragging, c.still_dragging);
    }
  }
}

// A busy window queues modifier changes, but their state holds at once: a
// Shift+click that arrives before the next frame sees Shift.
TEST(KeyEntry, ModifiersOfAQueuedSignalHoldBeforeTheFrame) {
  EntryFixture f;
  push_input_record(f.core().pending_input, input::FocusKey{"busy"});
  key_signal_entry(f.core(), KeySignal::modifiers_changed({.shift = 1}));
  EXPECT_EQ(f.core().pending_input.back().kind(), InputKind::key_event);
  EXPECT_EQ(f.core().keys.modifiers, (std::array<uint8_t, 5>{1, 0, 0, 0, 0}));
  key_signal_entry(f.core(), KeySignal::cleared());
  EXPECT_EQ(f.core().keys.modifiers, (std::array<uint8_t, 5>{}));
}

// A key takes scrolling over: anchors and reveals still pending are dropped,
// whether the key is handled at once or from the queue.
TEST(KeyEntry, AKeyDropsPendingAnchorsAndReveals) {
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "queued" : "at once");
    EntryFixture f;
    ScrollRequest anchor;
    anchor.target = "root/field";
    anchor.viewport = "root";
    f.core().scroll.requests.push_back(anchor);
    ScrollToKeyRequest reveal;
    reveal.viewport = "root";
    reveal.target = "d";
    f.core().scroll.key_requests.push_back(reveal);
    if (busy) f.core().tree.dirty = 1;
    f.type("x");
    if (busy) {
      EXPECT_FALSE(f.core().scroll.key_requests.empty());  // nothing dispatched yet
      handle_key_input(f.core(), KeyInput{KeyValue::typed("y"), {}}, false, f.core().requests);
    }
    EXPECT_TRUE(f.core().scroll.requests.empty());
    EXPECT_TRUE(f.core().scroll.key_requests.empty());
  }
}

TEST(KeyEntry, LosingWindowFocusLetsGoOfHeldKeysAndModifiers) {
  EntryFixture f;
  window_focus_changed(f.core(), true);
  f.frame();
  f.focus_field();
  EXPECT_TRUE(f.type("A", {.shift = 1}));
  EXPECT_TRUE(f.core().keys.key_down_target.has_value());
  window_focus_changed(f.core(), false);
  f.frame();
  EXPECT_EQ(f.core().keys.modifiers, (std::array<uint8_t, 5>{}));
  EXPECT_FALSE(f.core().keys.key_down_target);
  EXPECT_EQ(f.core().keys.held_keys, 0u);
}

}  // namespace
}  // namespace oskel
