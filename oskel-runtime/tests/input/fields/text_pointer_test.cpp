// The mouse in a text field: a press puts the caret, a drag selects, two
// presses take the word and three the line, and a drag after them keeps
// whole words or lines. Disabled elements take no press, focus or keys.

#include <gtest/gtest.h>

#include <array>

#include "input/fields/field_layout.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/input_dispatch.h"
#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/pointer_input.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace oskel {
namespace {

struct Fields {
  EditModel field = edit_model_from_str("alpha bravo charlie\ndelta echo");
  std::vector<std::string> calls;
};

struct FieldFixture {
  WindowRuntime<Fields> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1),
                               Fields{}};
  WindowRequests frame;
  FieldFixture() { bind_app_state(window); }
  WindowRuntimeCore& core() { return window.core; }
  Fields& app() { return window.app; }
  void show(std::function<Element(Cx&)> view) {
    WindowRequests requests;
    run_commit(window.core, view, requests);
    build_paint(window.core);
  }
  void show_field() {
    show([this](Cx&) {
      return Element().child(text_box_element(app().field, TextStyle{})
                                 .key("field")
                                 .size(600, 100)
                                 .edits<Fields>([](Fields& s) -> EditModel& { return s.field; }));
    });
  }
  void apply() {
    for (InputRecord& record : take_pending_input(window.core))
      apply_input_record(window.core, record, frame);
    // What the view shows follows the model, as a frame's commit does.
    show_field();
  }
  void at(double t) { core().frame.fallback_frame_time = t; }
  std::string selected() const {
    const auto [start, end] = selection_byte_range(window.app.field);
    return window.app.field.text.substr(start, end - start);
  }
};

// x of the text's line 1 (line height about 19 at 16 points).
constexpr float kLine1 = 8, kLine2 = 28;

TEST(TextPointer, ADragSelectsFromThePressToThePointer) {
  FieldFixture f;
  f.show_field();
  pointer_press(f.core(), 1, kLine1);
  f.apply();
  EXPECT_EQ(f.selected(), "");
  // Steps that each reach the field; the last is far right of line 1.
  for (float x : {60.f, 200.f, 590.f}) handle_pointer_move(f.core(), x, kLine1);
  f.apply();
  EXPECT_EQ(f.selected(), "alpha bravo charlie");
  // Down onto the second line: the selection follows.
  handle_pointer_move(f.core(), 590, kLine2);
  pointer_release_entry(f.core(), 590, kLine2);
  f.apply();
  EXPECT_EQ(f.selected(), "alpha bravo charlie\ndelta echo");
  EXPECT_EQ(f.app().field.anchor, 0u);
}

// A one-line field scrolled to show the end of its text takes a press where
// the text shows, not where it would lie unscrolled.
TEST(TextPointer, APressInAScrolledOneLineFieldLandsWhereTheTextShows) {
  FieldFixture f;
  f.app().field = edit_model_from_str("alpha bravo charlie delta echo foxtrot golf hotel");
  auto caret_after_press = [&](float x, float scroll) {
    f.show([&f](Cx&) {
      return Element().child(text_box_element(f.app().field, TextStyle{})
                                 .key("field")
                                 .size(120, 30)
                                 .single_line()
                                 .edits<Fields>([](Fields& s) -> EditModel& { return s.field; }));
    });
    const std::string path = f.core().tree.nodes.back().path;
    f.core().selection.field_scrolls[path] = scroll;
    pointer_press(f.core(), x, 10);
    pointer_release_entry(f.core(), x, 10);
    for (InputRecord& record : take_pending_input(f.core()))
      apply_input_record(f.core(), record, f.frame);
    return f.app().field.caret;
  };
  f.at(0);
  const uint64_t unscrolled = caret_after_press(101, 0);
  f.at(10);
  EXPECT_GT(unscrolled, 0u);
  EXPECT_EQ(caret_after_press(1, 100), unscrolled);
}

// A single press inside a pill puts the caret at the pill's nearer edge,
// at its end when both are as near, wherever the caret was before.
TEST(TextPointer, APressInsideAPillGoesToItsNearerEdge) {
  FieldFixture f;
  f.app().field = edit_model_from_str("ab MMMMMMMMMM cd");
  f.app().field.marks = {{MarkKind::pill, "user:1", 3, 13}};
  f.show_field();
  const RetainedNode& node = f.core().tree.nodes.back();
  ASSERT_TRUE(node.text_layout);
  const FieldLayout layout(*node.text_layout, f.app().field.text);
  struct Case {
    uint64_t hit, caret_before, caret;
  };
  const Case cases[] = {{4, 16, 3}, {4, 0, 3}, {12, 0, 13}, {12, 16, 13}, {8, 0, 13}, {8, 16, 13}};
  double t = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hit << " from " << c.caret_before);
    edit_set_selection(f.app().field, c.caret_before, c.caret_before);
    f.show_field();
    const float x = layout.caret_at(c.hit).x + node.insets[0];
    f.at(t += 10);
    pointer_press(f.core(), x, kLine1);
    pointer_release_entry(f.core(), x, kLine1);
    f.apply();
    EXPECT_EQ(f.app().field.caret, c.caret);
    EXPECT_EQ(f.app().field.anchor, c.caret);
  }
}

TEST(TextPointer, PressCountsSelectCharacterWordAndLine) {
  struct Case {
    int presses;
    std::string selected;
  };
  for (const Case& c : {Case{1, ""}, Case{2, "bravo"}, Case{3, "alpha bravo charlie"}}) {
    FieldFixture f;
    f.show_field();
    // A press inside "bravo", repeated at once.
    const float x = 60;
    for (int i = 0; i < c.presses; ++i) {
      f.at(1.0 + 0.1 * i);
      pointer_press(f.core(), x, kLine1);
      pointer_release_entry(f.core(), x, kLine1);
    }
    f.apply();
    EXPECT_EQ(f.selected(), c.selected) << c.presses;
    // Typing replaces what the presses took.
    handle_key_event(f.core(), KeySignal::key({}, true, false, 1),
                     KeyInput{KeyValue::typed("Q"), {}}, 0xFFFFFFFF, std::nullopt);
    f.apply();
    const std::string typed_over[] = {"", "alpha bravo charlie\ndelta echo",
                                      "alpha Q charlie\ndelta echo", "Q\ndelta echo"};
    if (c.presses > 1) {
      EXPECT_EQ(f.app().field.text, typed_over[c.presses]);
    }
  }
}

// The device's time of each press decides, not when the runtime got to it:
// a slow frame between two quick presses still makes a double press, and
// two presses far apart on the device stay two single ones.
TEST(TextPointer, PressesAreCountedByTheTimeTheDeviceSawThem) {
  struct Case {
    std::array<double, 2> device, routed;
    std::string selected;
  };
  for (const Case& c : {Case{{1.0, 1.1}, {1.0, 3.0}, "bravo"}, Case{{1.0, 2.0}, {1.0, 1.1}, ""}}) {
    FieldFixture f;
    f.show_field();
    for (size_t i = 0; i < 2; ++i) {
      f.at(c.routed[i]);
      for (const auto kind : {PointerInput::Kind::press, PointerInput::Kind::release}) {
        PointerInput input;
        input.kind = kind;
        input.x = 60;
        input.y = kLine1;
        input.time = c.device[i];
        handle_pointer_input(f.core(), input);
      }
    }
    f.apply();
    EXPECT_EQ(f.selected(), c.selected) << c.device[1];
  }
}

TEST(TextPointer, ADragAfterADoublePressKeepsWholeWords) {
  FieldFixture f;
  f.show_field();
  f.at(1.0);
  pointer_press(f.core(), 60, kLine1);
  pointer_release_entry(f.core(), 60, kLine1);
  f.at(1.1);
  pointer_press(f.core(), 60, kLine1);
  f.apply();
  ASSERT_EQ(f.selected(), "bravo");
  // Leftwards into "alpha": the selection grows by whole words and keeps
  // "bravo"; rightwards past it, it runs to the end of "charlie".
  handle_pointer_move(f.core(), 10, kLine1);
  f.apply();
  EXPECT_EQ(f.selected(), "alpha bravo");
  handle_pointer_move(f.core(), 130, kLine1);
  f.apply();
  EXPECT_EQ(f.selected(), "bravo charlie");
  pointer_release_entry(f.core(), 130, kLine1);
  f.apply();
}

TEST(TextPointer, DragStepsQueuedBeforeFocusLeftAreSkipped) {
  FieldFixture f;
  f.show_field();
  pointer_press(f.core(), 1, kLine1);
  f.apply();
  handle_pointer_move(f.core(), 200, kLine1);
  // Focus goes elsewhere before the step is applied.
  focus_element(f.core(), std::nullopt);
  f.apply();
  EXPECT_EQ(f.selected(), "");
  handle_pointer_move(f.core(), 300, kLine1);
  f.apply();
  EXPECT_EQ(f.selected(), "");
  pointer_release_entry(f.core(), 300, kLine1);
}

struct Buttons {
  std::vector<std::string> calls;
};

TEST(DisabledElements, TakeNoPressNoFocusAndNoKeys) {
  WindowRuntime<Buttons> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1),
                                Buttons{}};
  bind_app_state(window);
  auto button = [](std::string key, bool disabled) {
    return Element()
        .key(key)
        .size(100, 40)
        .focusable()
        .disabled(disabled)
        .on_press<Buttons>([key](Buttons& s, HandlerContext&, Point) { s.calls.push_back(key); })
        .cursor(CursorKind::Pointer)
        .on_key(on_key_state<Buttons>([key](Buttons& s, const KeyInput&) {
          s.calls.push_back("key " + key);
          return true;
        }));
  };
  std::function<Element(Cx&)> view = [&](Cx&) {
    return Element()
        .row()
        .child(button("a", false))
        .child(button("b", true))
        .child(Element().disabled().child(button("c", false)))
        .child(button("d", false));
  };
  WindowRequests requests;
  run_commit(window.core, view, requests);
  build_paint(window.core);
  WindowRequests frame;
  auto apply = [&] {
    for (InputRecord& record : take_pending_input(window.core))
      apply_input_record(window.core, record, frame);
  };
  // Presses on the disabled button and on the button inside a disabled row
  // reach nothing.
  for (float x : {50.f, 150.f, 250.f, 350.f}) {
    pointer_press(window.core, x, 20);
    pointer_release_entry(window.core, x, 20);
  }
  apply();
  EXPECT_EQ(window.app.calls, (std::vector<std::string>{"a", "d"}));
  // Tab passes both by.
  std::vector<std::string> order;
  for (uint32_t i : focus_order(window.core)) order.push_back(*window.core.tree.nodes[i].key);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "d"}));
  // A disabled element's key handler never hears keys, even focused by code.
  window.app.calls.clear();
  for (const RetainedNode& n : window.core.tree.nodes)
    if (n.key == "b") focus_element(window.core, n.path);
  handle_key_event(window.core, KeySignal::key({}, true, false, 1),
                   KeyInput{KeyValue::typed("x"), {}}, 0xFFFFFFFF, std::nullopt);
  apply();
  EXPECT_EQ(window.app.calls, std::vector<std::string>{});
  // No hand over it either: it takes no press.
  window.core.pointer.pointer_position = std::array<float, 2>{50, 20};
  EXPECT_EQ(update_pointer_cursor(window.core, true).kind, CursorKind::Pointer);
  window.core.pointer.pointer_position = std::array<float, 2>{150, 20};
  EXPECT_EQ(update_pointer_cursor(window.core, true).kind, CursorKind::Default);
}

}  // namespace
}  // namespace oskel
