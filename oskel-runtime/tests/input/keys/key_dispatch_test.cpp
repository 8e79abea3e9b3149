/*
 * Exercises how a window's runtime routes keys, text composition, paste and link presses, with a
 * KeyFixture standing in for a running window. A test commits a view into the core, moves focus or
 * queues input, and then applies the queue, which runs the handlers. Handlers leave their trace in
 * the bound KeyState_, and checks compare that log, the edited field, the focused path and the
 * window requests with a worked expectation. Order matters throughout: a node has a path once a
 * commit has built it, and a queued key has no effect until it is applied. Some tests write core
 * fields directly to set up a state that input alone would reach more slowly.
 */
#include "oskel-runtime/key_dispatch.h"

#include <gtest/gtest.h>

#include "input/pointer/link_activation.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel-runtime/input_dispatch.h"
#include "oskel-runtime/input_method.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"
#include "paint/focus_ring.h"
#include "paint/link_paint.h"
#include "selection/selection_requests.h"

namespace oskel {
namespace {

// The app state the handlers write to. The field is the model that text boxes edit through their
// binding, and calls is a log whose order matters, because most expectations compare the whole
// vector and so also catch a handler that ran too often or too early.
struct KeyState_ {
  EditModel field = edit_model_from_str("");
  std::vector<std::string> calls;
};

// Holds one window with its state. The usual order is commit, focus, press, apply: focus looks the
// key up in the committed tree, and press puts the key in the pending queue, where it waits for
// apply. A test that queues several presses before one apply has them handled against the same
// tree.
struct KeyFixture {
  WindowRuntime<KeyState_> window{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1),
                                  KeyState_{}};
  // Collects what applied input asks of the window, such as a clipboard write or a paste. It is
  // not reset between calls to apply, so a request from an earlier apply is still here later;
  // tests that need a clean record use a new fixture.
  WindowRequests frame;
  KeyFixture() { bind_app_state(window); }
  WindowRuntimeCore& core() { return window.core; }
  KeyState_& app() { return window.app; }
  void commit(std::function<Element(Cx&)> view) {
    // Requests made during the commit go into this local and are dropped, which keeps the frame
    // member limited to what input asked for.
    WindowRequests requests;
    run_commit(window.core, view, requests);
  }
  // Drains the queue and returns one flag per record in queue order, true where the record was
  // taken. Three queued keys therefore give three flags, and a test can tell exactly which of them
  // was declined.
  std::vector<bool> apply() {
    std::vector<bool> handled;
    for (InputRecord& record : take_pending_input(window.core))
      handled.push_back(apply_input_record(window.core, record, frame));
    return handled;
  }
  // Returns the path of the first node in tree order with this key, or an empty string when no
  // node has it. Paths are read from the current tree, so a test that needs the path of an element
  // a later commit removes must fetch it beforehand.
  std::string path_of(std::string_view key) {
    for (const RetainedNode& n : core().tree.nodes)
      if (n.key && *n.key == key) return n.path;
    return {};
  }
  // Focus moves at once, without an input record, so it takes effect before presses that are
  // queued after it. A key that isn't in the tree passes an empty path on.
  void focus(std::string_view key) { focus_element(core(), path_of(key)); }
  // Takes the route of a real key event, with the raw signal and the key going in together.
  // Nothing is handled yet; the result shows up after apply.
  void press(KeyInput key, bool repeat = false) {
    // The signal copies the modifiers before the key is moved from in the next statement. The key
    // code is 1 for whatever key is pressed, so a test that has to tell two keys apart by their
    // code builds its own signal.
    KeySignal signal = KeySignal::key(key.modifiers, true, repeat, 1);
    handle_key_event(core(), signal, std::move(key), 0xFFFFFFFF, std::nullopt);
  }
};

// The general builder behind typed and named. It is also called directly for command_key values,
// the form the tests use for a letter pressed together with Control, as opposed to typed, which
// stands for a key that produces text.
KeyInput key(KeyValue value, KeyModifiers m = {}) {
  return KeyInput{std::move(value), m};
}
KeyInput typed(std::string_view text, KeyModifiers m = {}) {
  return key(KeyValue::typed(text), m);
}
KeyInput named(KeyKind kind, KeyModifiers m = {}) {
  return key(KeyValue::of(kind), m);
}

// A text box 300 by 40 whose edits land in KeyState_::field. The model given to text_box_element
// is just an empty starting picture; a test that wants text in the field puts it into the app
// state.
Element field_view(bool single_line = false, bool secure = false) {
  Element box = text_box_element(edit_model_from_str(""), TextStyle{});
  box = std::move(box).key("field").size(300, 40);
  // The accessor must return a reference: the editing code changes the model through it, and the
  // tests read the result back from the app state.
  box = std::move(box).edits<KeyState_>([](KeyState_& s) -> EditModel& { return s.field; });
  if (single_line) box = std::move(box).single_line();
  box = std::move(box).on_submit<KeyState_>(
      [](KeyState_& s, HandlerContext&) { s.calls.push_back("submit"); });
  // The mark goes on the binding's snapshot, not on the model in the app state. Tests that pass
  // secure therefore check that the binding's mark is enough by itself, while the bound model is
  // left unmarked.
  if (secure) box.edit_binding->snapshot.secure = true;
  return box;
}

TEST(KeyDispatch, APressInAFieldFocusesItAndPutsTheCaretThere) {
  KeyFixture f;
  f.app().field = edit_model_from_str("hello world");
  f.commit([](Cx&) {
    Element box = text_box_element(edit_model_from_str("hello world"), TextStyle{});
    box = std::move(box).key("field").size(300, 40);
    return Element().child(
        std::move(box).edits<KeyState_>([](KeyState_& s) -> EditModel& { return s.field; }));
  });
  build_paint(f.core());
  struct Case {
    float x;
    uint64_t caret;
  };
  // The box is 300 wide, so x = 1 falls before the first letter and x = 290 lies to the right of
  // the text, giving caret 0 and caret 11, the length of "hello world". The order of the cases
  // counts: the second one leaves the caret at the end, which is why the "!" typed afterwards is
  // appended.
  for (const Case c : {Case{1, 0}, Case{290, 11}}) {
    pointer_press(f.core(), c.x, 20);
    pointer_release_entry(f.core(), c.x, 20);
    f.apply();
    EXPECT_EQ(f.core().focus.focused_path, f.path_of("field")) << c.x;
    EXPECT_EQ(f.app().field.caret, c.caret) << c.x;
    // Anchor and caret being equal means that the press placed a bare caret and selected nothing.
    EXPECT_EQ(f.app().field.anchor, c.caret) << c.x;
  }
  // Typing goes where the caret is.
  f.press(typed("!"));
  f.apply();
  EXPECT_EQ(f.app().field.text, "hello world!");
}

TEST(KeyDispatch, TypedKeysEditTheFocusedField) {
  KeyFixture f;
  f.commit([](Cx&) { return Element().child(field_view()); });
  f.focus("field");
  for (const char* c : {"h", "e", "y"}) f.press(typed(c));
  f.press(named(KeyKind::backspace));
  f.press(typed("@", {.alt = 1, .ctrl = 1}));  // AltGr types
  f.press(typed(" ", {.cmd = 1, .ctrl = 1}));  // Ctrl+Space does not
  f.press(key(KeyValue::command_key(U'a'), {.cmd = 1, .ctrl = 1}));
  f.press(key(KeyValue::command_key(U'c'), {.cmd = 1, .ctrl = 1}));
  // The eight flags match the eight presses in order. "h", "e", "y" and the backspace leave "he",
  // the AltGr "@" makes it "he@", and Ctrl+Space is the single declined key and changes nothing.
  // Ctrl+A then selects the three characters that Ctrl+C copies.
  EXPECT_EQ(f.apply(), (std::vector<bool>{true, true, true, true, true, false, true, true}));
  EXPECT_EQ(f.app().field.text, "he@");
  ASSERT_TRUE(f.frame.clipboard_write);
  EXPECT_EQ(f.frame.clipboard_write->text.reveal(), "he@");
}

// Every field's copy carries its HTML next to the plain text, rich or not;
// a secure field copies nothing at all.
TEST(KeyDispatch, CopyAndCutInAFieldPutItsHtmlNextToThePlainText) {
  // A Control chord sets cmd as well as ctrl. The AltGr press in the test above sets alt and ctrl
  // without cmd, and that one types its character.
  const KeyModifiers control{.cmd = 1, .ctrl = 1};
  for (const char32_t letter : {U'c', U'x'}) {
    // A new fixture for each letter, so the clipboard request left by the copy cannot satisfy the
    // checks meant for the cut.
    KeyFixture f;
    f.app().field = edit_model_from_str("a < b");
    f.commit([](Cx&) { return Element().child(field_view()); });
    f.focus("field");
    f.press(key(KeyValue::command_key(U'a'), control));
    f.press(key(KeyValue::command_key(letter), control));
    f.apply();
    ASSERT_TRUE(f.frame.clipboard_write);
    EXPECT_EQ(f.frame.clipboard_write->text.reveal(), "a < b");
    ASSERT_TRUE(f.frame.clipboard_write->html);
    // The text contains "<" on purpose: it has to arrive escaped in the HTML while the plain text
    // keeps it as it is. The check looks for a substring, so whatever markup surrounds the text
    // does not matter.
    EXPECT_NE(f.frame.clipboard_write->html->find("a &lt; b"), std::string::npos)
        << *f.frame.clipboard_write->html;
  }
  KeyFixture f;
  f.app().field = edit_model_from_str("secret");
  // The second argument marks the binding as secure. The same two keys that filled the clipboard
  // above must now leave the request empty, although the model holds text that could be selected.
  f.commit([](Cx&) { return Element().child(field_view(false, true)); });
  f.focus("field");
  f.press(key(KeyValue::command_key(U'a'), control));
  f.press(key(KeyValue::command_key(U'c'), control));
  f.apply();
  EXPECT_FALSE(f.frame.clipboard_write);
}

// Ctrl+A and Ctrl+C on the window's selectable text: a held key does not
// copy again, and the logo key together with Control leaves the keys alone.
TEST(KeyDispatch, SelectAllAndCopyTakeTheWindowsText) {
  KeyFixture f;
  f.commit([](Cx&) { return Element().child(text_element("hello").key("t").selectable()); });
  // Tracing has to be on before the keys are applied, since the last check of this test looks for
  // the copy in the trace log.
  f.core().hub.trace.trace_on = true;
  const KeyModifiers control{.cmd = 1, .ctrl = 1};
  // Nothing has been focused at this point, so the keys are handled for the window as a whole and
  // find the selectable text there.
  f.press(key(KeyValue::command_key(U'a'), control));
  f.press(key(KeyValue::command_key(U'c'), control));
  f.press(key(KeyValue::command_key(U'c'), control), true);
  f.press(key(KeyValue::command_key(U'c'), {.cmd = 1, .ctrl = 1, .logo = 1}));
  // Select all and the first copy are taken. The held repeat and the chord with the logo key both
  // come back false, which leaves them free for someone else to use.
  EXPECT_EQ(f.apply(), (std::vector<bool>{true, true, false, false}));
  ASSERT_TRUE(f.frame.clipboard_write);
  EXPECT_EQ(f.frame.clipboard_write->text.reveal(), "hello");
  const auto& log = f.core().hub.trace.trace_log;
  EXPECT_NE(std::find(log.begin(), log.end(), "copy " + f.path_of("t")), log.end());
}

// Ctrl+B formats only in a rich field that allows bold and is not bound as
// secure; otherwise the key goes on to the window's key handler.
TEST(KeyDispatch, FormattingKeysGoToTheFieldOnlyWhereItFormats) {
  // One row per reason to format or not. In allowed, nullopt sets no limit, 1 admits bold and 2
  // admits italic alone, so the same rich field formats with the first two values and declines
  // Ctrl+B with the last. The formats member is the expected outcome.
  struct Case {
    const char* name;
    bool rich, secure_binding, shift;
    std::optional<uint16_t> allowed;
    bool formats;
  } cases[] = {
      {"rich", true, false, false, std::nullopt, true},
      {"rich, bold allowed", true, false, false, 1u, true},
      {"rich, only italic allowed", true, false, false, 2u, false},
      {"plain", false, false, false, std::nullopt, false},
      {"bound as secure", true, true, false, std::nullopt, false},
      {"with shift", true, false, true, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyFixture f;
    f.app().field = edit_model_from_str("bold");
    f.app().field.rich = c.rich;
    f.app().field.allowed_marks = c.allowed;
    const bool secure = c.secure_binding;
    f.commit([secure](Cx&) { return Element().child(field_view(false, secure)); });
    // The window's handler serves as the detector. It logs and takes whatever gets past the field,
    // so an empty log means that the field kept the key.
    f.core().keys.window_key_handler = on_key_state<KeyState_>([](KeyState_& s, const KeyInput&) {
      s.calls.push_back("window");
      return true;
    });
    f.focus("field");
    // Shift comes from the case: with it the chord is no longer plain Ctrl+B, and even a rich
    // field without limits lets it through to the window.
    f.press(key(KeyValue::command_key(U'b'), {.shift = c.shift, .cmd = 1, .ctrl = 1}));
    f.apply();
    // The two sides must be equal, not both true: a field that formats leaves the log empty, and a
    // field that does not format leaves "window" in it.
    EXPECT_EQ(f.app().calls.empty(), c.formats);
  }
}

TEST(KeyDispatch, EnterSubmitsOnceWhenHeld) {
  KeyFixture f;
  // The field is single-line, where Enter means submit. The second press below is flagged as a
  // repeat and must not add another "submit", even though both are handled in the same apply.
  f.commit([](Cx&) { return Element().child(field_view(true)); });
  f.focus("field");
  f.press(named(KeyKind::enter));
  f.press(named(KeyKind::enter), true);
  f.apply();
  EXPECT_EQ(f.app().calls, std::vector<std::string>{"submit"});
}

TEST(KeyDispatch, TabOrderFollowsTabIndex) {
  KeyFixture f;
  // Builds one focusable element with the given tab index. The children are added in an order that
  // differs from their indexes, so following tree order would fail the test.
  auto stop = [](const char* k, int32_t index) {
    return Element().key(k).size(50, 20).focusable().tab_index(index);
  };
  f.commit([&](Cx&) {
    return Element()
        .child(stop("A", 3))
        .child(stop("B", 1))
        .child(stop("C", 0))
        .child(stop("D", 2))
        .child(stop("E", -1));
  });
  std::vector<std::string> visited;
  for (int i = 0; i < 5; ++i) {
    f.press(named(KeyKind::tab));
    f.apply();
    visited.push_back(f.core().focus.focused_path.value_or("-"));
  }
  // Positive indexes come first in rising order, B (1), D (2), A (3), and then C with index 0. E
  // has -1 and is not a stop. The fifth Tab wraps around to B, and Shift+Tab from B wraps the
  // other way to C.
  const std::vector<std::string> expect = {f.path_of("B"), f.path_of("D"), f.path_of("A"),
                                           f.path_of("C"), f.path_of("B")};
  EXPECT_EQ(visited, expect);
  // Focus that was moved by Tab counts as visible, in contrast to a move made with the pointer.
  EXPECT_TRUE(f.core().focus.focus_visible);
  f.press(named(KeyKind::tab, {.shift = 1}));
  f.apply();
  EXPECT_EQ(f.core().focus.focused_path, f.path_of("C"));
}

TEST(KeyDispatch, ShiftF10OpensTheContextMenuAtTheBottomLeft) {
  KeyFixture f;
  // Starts at a point that the handler would not report here, so a handler that never ran cannot
  // pass the position checks at the end.
  Point seen{-1, -1};
  EventHandler secondary = on_state<KeyState_>([&](KeyState_& s, HandlerContext&, Point p) {
    s.calls.push_back("menu");
    seen = p;
    return true;
  });
  f.commit([&](Cx&) {
    return Element().child(Element().key("item").size(100, 40).focusable().on(
        &ElementProps::on_secondary_press, secondary));
  });
  f.focus("item");
  // With Control added, Shift+F10 is a different chord and must be declined. It gets its own apply
  // so that its flag and its lack of effect stand apart from the two keys that do open the menu.
  f.press(key(KeyValue::function_key(10), {.shift = 1, .cmd = 1, .ctrl = 1}));
  EXPECT_EQ(f.apply(), std::vector<bool>{false});
  f.press(key(KeyValue::function_key(10), {.shift = 1}));
  f.press(named(KeyKind::context_menu));
  EXPECT_EQ(f.apply(), (std::vector<bool>{true, true}));
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"menu", "menu"}));
  // The point is in the item's own coordinates: the item is 100 by 40, so its bottom left corner
  // is (0, 40), wherever the item lies in the window. Both opening keys report the same kind of
  // point, and the last one is checked.
  EXPECT_FLOAT_EQ(seen.x, 0);
  EXPECT_FLOAT_EQ(seen.y, 40);
}

// The menu opens where the element shows: under its painted rectangle while
// it moves, under its layout box when the paint left it no size, in the
// local points of the (scaled) element whose action it is.
TEST(KeyDispatch, TheContextMenuKeyAnchorsWhereTheElementShows) {
  struct Case {
    const char* name;
    Vec4 painted;  // the item's painted rectangle, device pixels
    float host_scale;
    Point expected;
  };
  // The anchor is the bottom left of the painted rectangle. {30, 50, 100, 40} gives x = 30 and y =
  // 50 + 40 = 90; with the host at scale 2 both are halved to (15, 45). A rectangle without size
  // is passed over in favour of the layout box, whose bottom left is (0, 40).
  const Case cases[] = {
      {"moving", Vec4{30, 50, 100, 40}, 1, {30, 90}},
      {"moving in a scaled host", Vec4{30, 50, 100, 40}, 2, {15, 45}},
      {"painted without size", Vec4{30, 50, 0, 0}, 1, {0, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyFixture f;
    Point seen{-1, -1};
    EventHandler secondary = on_state<KeyState_>([&](KeyState_&, HandlerContext&, Point p) {
      seen = p;
      return true;
    });
    f.commit([&](Cx&) {
      // The handler sits on the host while the focus will be on the item inside it. That makes the
      // two roles visible: the focused element supplies the place and the element with the action
      // supplies the coordinate space.
      Element host =
          Element().key("host").size(400, 300).on(&ElementProps::on_secondary_press, secondary);
      return Element().child(
          std::move(host).child(Element().key("item").size(100, 40).focusable()));
    });
    build_paint(f.core());
    uint32_t item = 0, host = 0;
    for (uint32_t i = 0; i < f.core().tree.nodes.size(); ++i) {
      const auto& k = f.core().tree.nodes[i].key;
      if (k && *k == "item") item = i;
      if (k && *k == "host") host = i;
    }
    // build_paint has to come first, because it fills the painted flags and rectangles that are
    // overwritten here. No commit or paint follows before the key is applied, so the values
    // written by hand are the ones the menu key sees.
    ASSERT_TRUE(f.core().paint.painted.at(item));
    f.core().paint.rects.at(item) = c.painted;
    f.core().tree.nodes[host].scale = c.host_scale;
    f.focus("item");
    f.press(named(KeyKind::context_menu));
    EXPECT_EQ(f.apply(), std::vector<bool>{true});
    EXPECT_FLOAT_EQ(seen.x, c.expected.x);
    EXPECT_FLOAT_EQ(seen.y, c.expected.y);
  }
}

TEST(KeyDispatch, TypeaheadCyclesAndRestartsAfterAPause) {
  KeyFixture f;
  // The name is the text that typed letters are matched against; the key just identifies the row
  // for path_of.
  auto item = [](const char* k, const char* label) {
    Element e = Element().key(k).size(100, 20).focusable();
    return std::move(e).name(label);
  };
  f.commit([&](Cx&) {
    Element list = Element().key("list").kind_name("listbox").focus_group();
    list = std::move(list)
               .child(item("a", "Apple"))
               .child(item("b1", "Banana"))
               .child(item("b2", "Blueberry"))
               .child(item("c", "Cherry"));
    return Element().child(std::move(list));
  });
  f.focus("a");
  // The test sets the clock itself. Both "b" presses happen at 10.0, and the repeated letter steps
  // from Banana to Blueberry instead of searching for a name that begins with "bb".
  f.core().frame.fallback_frame_time = 10.0;
  f.press(typed("b"));
  f.apply();
  EXPECT_EQ(f.core().focus.focused_path, f.path_of("b1"));
  f.press(typed("b"));
  f.apply();
  EXPECT_EQ(f.core().focus.focused_path, f.path_of("b2"));
  // At 11.5 the last letter is 1.5 seconds old, so the search starts over with "c" alone. Had the
  // earlier letters been kept, no row's name would begin with the collected text.
  f.core().frame.fallback_frame_time = 11.5;  // more than a second later: a new search
  f.press(typed("c"));
  f.apply();
  EXPECT_EQ(f.core().focus.focused_path, f.path_of("c"));
  // The clock still says 11.5, so "h" joins the "c" before it. "Cherry" matches "ch" as well, and
  // the focus stays where it is.
  f.press(typed("h"));  // "ch" without a pause
  f.apply();
  EXPECT_EQ(f.core().focus.focused_path, f.path_of("c"));
}

// Rows marked to follow focus are pressed when the arrows, Home, End or a
// typed letter bring focus onto them; a row without the mark and Tab into
// the group only move the focus.
TEST(KeyDispatch, ArrowsPressTheRowsThatFollowFocus) {
  KeyFixture f;
  // The row's key doubles as its name, which is what lets the typed "b" find "banana" below.
  // Pressing the row logs the key, so the log lists the rows that were pressed and not the rows
  // that merely got focus.
  auto row = [](const char* k, bool follows) {
    Element e = Element().key(k).size(100, 20).focusable().name(k).on_press<KeyState_>(
        [k](KeyState_& s, HandlerContext&, Point) { s.calls.push_back(k); });
    return follows ? std::move(e).follow_focus() : std::move(e);
  };
  f.commit([&](Cx&) {
    Element list = Element().key("list").kind_name("list").focus_group();
    list = std::move(list)
               .child(row("apple", true))
               .child(row("banana", true))
               .child(row("cherry", false))
               .child(row("damson", true));
    return Element().child(Element().key("before").size(40, 20).focusable()).child(std::move(list));
  });
  // Focus starts outside the list, so the first Tab enters the group and lands on "apple". That
  // row follows focus, yet the log must not contain a press from this step.
  f.focus("before");
  f.press(named(KeyKind::tab));
  f.apply();
  EXPECT_EQ(f.core().focus.focused_path, f.path_of("apple"));
  f.press(named(KeyKind::down));
  f.press(named(KeyKind::down));
  f.apply();
  EXPECT_EQ(f.core().focus.focused_path, f.path_of("cherry"));
  f.press(named(KeyKind::down));
  f.apply();
  EXPECT_EQ(f.core().focus.focused_path, f.path_of("damson"));
  f.press(named(KeyKind::home));
  f.press(typed("b"));
  f.press(named(KeyKind::end));
  f.apply();
  // Down presses banana, the next Down only focuses cherry, and the third presses damson. Home
  // then presses apple, "b" presses banana and End presses damson. The entry into the group by Tab
  // and the stop on cherry leave nothing in the log.
  const std::vector<std::string> want{"banana", "damson", "apple", "banana", "damson"};
  EXPECT_EQ(f.app().calls, want);
}

TEST(KeyDispatch, EachReleaseReachesOneHandlerOnce) {
  KeyFixture f;
  KeyHandler release = on_key_state<KeyState_>([](KeyState_& s, const KeyInput& k) {
    // The entry holds the name of the key's kind, not its text, so the space typed below shows up
    // as "up Text".
    s.calls.push_back("up " + std::string(key_value_name(k.value)));
    return true;
  });
  f.commit([&](Cx&) {
    return Element().child(
        Element().key("canvas").size(100, 100).focusable().on_key_release(release));
  });
  f.focus("canvas");
  f.press(typed(" "));
  // The host sends the release's signal and the release itself.
  handle_key_event(f.core(), KeySignal::key({}, false, false, 1), typed(" "), 0xFFFFFFFF,
                   std::nullopt);
  // The same release now arrives a second way, after its raw signal. The queue accepts it, and the
  // log must still contain a single entry, since one physical release may call the handler once
  // and no more.
  EXPECT_TRUE(queue_key_release(f.core(), typed(" ")));
  f.apply();
  EXPECT_EQ(f.app().calls, std::vector<std::string>{"up Text"});
}

// A key a story typed on the stage is no press of the user's: once the
// user's own keys are up, a release whose press the window never saw goes
// to what has focus now, not to where the last press went.
TEST(KeyDispatch, AStoryTypedKeyIsNotHeldDown) {
  KeyFixture f;
  auto release = [](std::string name) {
    return on_key_state<KeyState_>([name](KeyState_& s, const KeyInput&) {
      s.calls.push_back(name);
      return true;
    });
  };
  f.commit([&](Cx&) {
    return Element()
        .child(Element().key("a").size(10, 10).focusable().on_key_release(release("a")))
        .child(Element().key("b").size(10, 10).focusable().on_key_release(release("b")));
  });
  f.focus("a");
  // The stage route marks this key as typed by a story. It is queued ahead of the user's "x" so
  // that the two are mixed, and it gets no release of its own.
  queue_key_input(f.core(), typed("s"), input::KeyRoute::stage);
  f.press(typed("x"));
  f.apply();
  queue_key_release(f.core(), typed("x"));
  f.apply();
  // Releasing "x" brings the count of held keys to zero. Had the story's "s" been counted as a
  // press, one key would still be held at this point.
  EXPECT_EQ(f.core().keys.held_keys, 0u);
  f.focus("b");
  // No press of "z" was queued, so there is no earlier target to return to. With no key held the
  // release goes to the present focus, "b"; the release of "x" had gone to "a", where it was
  // pressed.
  queue_key_release(f.core(), typed("z"));
  f.apply();
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"a", "b"}));
}

// Focus on the root of an open modal scope: after the root's own chain, every
// release handler inside the scope hears the release, the last node first;
// handlers outside the scope never do.
TEST(KeyDispatch, AReleaseOnAScopesRootReachesEveryHandlerInTheScope) {
  KeyFixture f;
  auto release = [](std::string name) {
    // Returning false declines the release. That is what lets it travel on from handler to
    // handler, so the log shows the whole route and not just the first stop.
    return on_key_state<KeyState_>([name](KeyState_& s, const KeyInput&) {
      s.calls.push_back(name);
      return false;
    });
  };
  f.commit([&](Cx&) {
    return Element()
        .child(Element().key("outside").size(10, 10).on_key_release(release("outside")))
        .child(Element()
                   .key("dialog")
                   .size(200, 200)
                   .focusable()
                   .on_dismiss<KeyState_>([](KeyState_&, HandlerContext&) {})
                   .on_key_release(release("dialog"))
                   .child(Element().key("first").size(10, 10).on_key_release(release("first")))
                   .child(Element().key("second").size(10, 10).on_key_release(release("second"))));
  });
  // The dismiss handler on the dialog is what opens the modal scope, even though its body is
  // empty. Without a scope the expected order below would mean nothing, so the test stops here if
  // there is none.
  ASSERT_TRUE(f.core().focus.modal_scope_start);
  f.focus("dialog");
  f.press(typed("k"));
  f.apply();
  EXPECT_TRUE(queue_key_release(f.core(), typed("k")));
  f.apply();
  // The dialog is the focused root and hears the release first. Then the nodes in the scope follow
  // from last to first, "second" before "first", and "outside" does not appear because it is not
  // within the scope.
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"dialog", "second", "first"}));
}

// The broadcast's step from the last node to the first passes over nodes
// already listed, disabled ones, ones without a release handler and ones
// outside the open scope.
TEST(KeyDispatch, TheNextReleaseNodeSkipsListedDisabledAndOutOfScopeNodes) {
  KeyFixture f;
  KeyHandler release = on_key_state<KeyState_>([](KeyState_&, const KeyInput&) { return false; });
  f.commit([&](Cx&) {
    return Element()
        .child(Element().key("outside").size(10, 10).on_key_release(release))
        .child(Element()
                   .key("dialog")
                   .size(200, 200)
                   .focusable()
                   .on_dismiss<KeyState_>([](KeyState_&, HandlerContext&) {})
                   .child(Element().key("a").size(10, 10).on_key_release(release))
                   .child(Element().key("off").size(10, 10).disabled().on_key_release(release))
                   .child(Element().key("plain").size(10, 10))
                   .child(Element().key("b").size(10, 10).on_key_release(release))
                   .child(Element().key("c").size(10, 10).on_key_release(release)));
  });
  ASSERT_TRUE(f.core().focus.modal_scope_start);
  // Looks up a node's index by key. For an unknown key it gives the number of nodes, which no node
  // has as its index. The cast there also keeps both return statements at the same type, as a
  // lambda with a deduced return type requires.
  auto index_of = [&](std::string_view key) {
    const auto& nodes = f.core().tree.nodes;
    for (uint32_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].key && *nodes[i].key == key) return i;
    return uint32_t(nodes.size());
  };
  const std::vector<uint32_t> listed{index_of("b")};
  // The cursor starts one past the last node, and next_key_release_node moves it down through the
  // reference it takes. The caller just keeps passing it back in, so the walk can be continued
  // after each handler.
  uint32_t cursor = static_cast<uint32_t>(f.core().tree.nodes.size());
  std::vector<uint32_t> seen;
  while (const auto next = next_key_release_node(f.core(), cursor, listed)) seen.push_back(*next);
  // Going down from the end, "c" is found, "b" is already listed, "plain" has no handler, "off" is
  // disabled, "a" is found, the dialog itself has no release handler and "outside" lies beyond the
  // scope.
  EXPECT_EQ(seen, (std::vector<uint32_t>{index_of("c"), index_of("a")}));
  EXPECT_EQ(cursor, 0u);
  // Once the walk is over, a further call is harmless: it gives nullopt again and does not start
  // from the end.
  EXPECT_EQ(next_key_release_node(f.core(), cursor, listed), std::nullopt);
}

TEST(KeyDispatch, ASecureFieldsReleaseIsRedactedInTheTrace) {
  KeyFixture f;
  KeyHandler release = on_key_state<KeyState_>([](KeyState_&, const KeyInput&) { return true; });
  // The release handler is on the root, and the focused field is a child with a secure binding.
  // The release has to climb to the root, and it must still be known on the way that the key was
  // typed into a secure field.
  f.commit([&](Cx&) { return Element().on_key_release(release).child(field_view(false, true)); });
  f.core().hub.trace.trace_on = true;
  f.focus("field");
  f.press(typed("p"));
  f.apply();
  EXPECT_TRUE(queue_key_release(f.core(), typed("p")));
  f.apply();
  ASSERT_FALSE(f.core().hub.trace.trace_log.empty());
  // The last entry is compared in full, so the "p" that was released cannot appear anywhere in it.
  EXPECT_EQ(f.core().hub.trace.trace_log.back(), "key-up [redacted]");
}

// A key held down while its press moved focus: its auto-repeats do not reach
// the new focus, on either road a key takes. A release, or the window losing
// focus, forgets the press.
TEST(KeyDispatch, AutoRepeatsStopWhenThePressMovedFocus) {
  auto logger = [](std::string name) {
    return on_key_state<KeyState_>([name](KeyState_& s, const KeyInput& k) {
      s.calls.push_back(name + " " + std::string(k.value.text.reveal()));
      return true;
    });
  };
  // The same sequence runs once as key events and once as queued records. The held-key rule must
  // hold on both, and each road gets a new fixture.
  for (const bool queued : {false, true}) {
    KeyFixture f;
    f.commit([&](Cx&) {
      return Element()
          .child(Element().key("a").size(10, 10).focusable().on_key(logger("a")))
          .child(Element().key("b").size(10, 10).focusable().on_key(logger("b")));
    });
    auto press = [&](std::string_view text, bool repeat) {
      if (queued)
        push_input_record(f.core().pending_input,
                          input::QueuedKey{.key = typed(text), .repeat = repeat});
      else
        handle_key_event(f.core(), KeySignal::key({}, true, repeat, text == "x" ? 10 : 11),
                         typed(text), 0xFFFFFFFF, std::nullopt);
    };
    f.focus("a");
    press("x", false);
    f.apply();
    f.focus("b");  // the press moved focus
    press("x", true);
    press("y", true);  // another key's repeat is not held back
    f.apply();
    push_input_record(f.core().pending_input, input::WindowFocus{false});
    f.apply();
    press("x", true);
    f.apply();
    // "x" is pressed on "a". After focus moves to "b" its repeat is dropped, while the repeat of
    // "y" is delivered as "b y". When the window has lost focus the press of "x" is forgotten, so
    // the same repeat of "x" now reaches "b".
    EXPECT_EQ(f.app().calls, (std::vector<std::string>{"a x", "b y", "b x"}))
        << (queued ? "queued" : "key event");
  }
}

// Pairs a test on the key with a handler that logs the name. The modifiers must be equal as a
// whole, so an extra modifier prevents a match. With take false the binding is heard but declines,
// and the search goes on to the next one. The closures own their copies of the key and the name.
KeyBinding binding(KeyInput on, std::string name, bool take = true) {
  return {[on = std::move(on)](const KeyInput& key) {
            return key.modifiers == on.modifiers && key_value_eq(key.value, on.value);
          },
          on_key_state<KeyState_>([name = std::move(name), take](KeyState_& s, const KeyInput&) {
            s.calls.push_back(name);
            return take;
          })};
}

// The window's bindings hear a key once the focused element and its
// ancestors declined it, before the text field edits it; among the bindings
// it presses, the first that takes it ends the dispatch. Modifiers match
// exactly.
TEST(KeyBindings, TheyHearWhatTheFocusedChainDeclinedBeforeTheTextField) {
  KeyFixture f;
  KeyModifiers control;
  control.cmd = control.ctrl = 1;
  KeyModifiers shift_control = control;
  shift_control.shift = 1;
  KeyModifiers shift;
  shift.shift = 1;
  // Three bindings share Ctrl+K to show the order: "first" logs and declines, "second" logs and
  // takes the key, and "third" must stay silent.
  f.core().keys.key_bindings = {binding(typed("k"), "bind k"),
                                binding(key(KeyValue::command_key(U'k'), control), "first", false),
                                binding(key(KeyValue::command_key(U'k'), control), "second"),
                                binding(key(KeyValue::command_key(U'k'), control), "third")};
  // The handler logs every key it hears and takes just the one whose text equals takes. The log
  // thus shows who was asked, whether or not the key was accepted there.
  auto handler = [](std::string name, std::string takes) {
    return on_key_state<KeyState_>([name, takes](KeyState_& s, const KeyInput& k) {
      s.calls.push_back(name);
      return k.value.text.reveal() == takes;
    });
  };
  f.commit([&](Cx&) {
    return Element()
        .key("outer")
        .on_key(handler("outer", "o"))
        .child(Element().key("inner").size(10, 10).focusable().on_key(handler("inner", "i")))
        .child(field_view());
  });
  struct Case {
    const char* focus;
    KeyInput key;
    std::vector<std::string> calls;
    std::string field;
  };
  // "o" ends at outer, so no binding hears it. Ctrl+Shift+K passes both elements and matches no
  // binding, because those ask for Control alone. With the field focused, "k" goes to its binding
  // and leaves the field empty, while "K" with Shift matches nothing and is typed. In neither
  // field case is outer called.
  const Case cases[] = {
      {"inner", typed("k"), {"inner", "outer", "bind k"}, ""},
      {"inner", typed("o"), {"inner", "outer"}, ""},
      {"inner",
       key(KeyValue::command_key(U'k'), control),
       {"inner", "outer", "first", "second"},
       ""},
      {"inner", key(KeyValue::command_key(U'k'), shift_control), {"inner", "outer"}, ""},
      {"field", typed("k"), {"bind k"}, ""},
      {"field", typed("K", shift), {}, "K"},
  };
  for (const Case& c : cases) {
    // One fixture serves all the cases, so the log and the text are cleared before each; otherwise
    // a case would inherit what the previous one left.
    f.app().calls.clear();
    f.app().field = edit_model_from_str("");
    f.focus(c.focus);
    f.press(c.key);
    f.apply();
    EXPECT_EQ(f.app().calls, c.calls) << c.focus << " " << c.key.value.text.reveal();
    EXPECT_EQ(f.app().field.text, c.field) << c.focus << " " << c.key.value.text.reveal();
  }
}

// The auto-repeats of a press a binding took go back to that binding, even
// where the focused element would now take the key; once the key is
// released, the chain hears its repeats again.
TEST(KeyBindings, RepeatsOfABoundPressGoBackToItsBinding) {
  KeyFixture f;
  f.core().keys.key_bindings = {binding(typed("x"), "bind")};
  f.commit([&](Cx&) {
    return Element().child(Element().key("a").size(10, 10).focusable().on_key(
        on_key_state<KeyState_>([](KeyState_& s, const KeyInput&) {
          s.calls.push_back("a");
          // The handler logs before it looks at the size, so the size is 1 on the first press and
          // the result is false. From then on it would take the key, which shows that the repeats
          // go to the binding by memory and not because the element declined them again.
          return s.calls.size() > 1;  // declines the first press only
        })));
  });
  f.focus("a");
  // Applies after every record, so each press is settled before the next one is queued.
  auto queue = [&](std::string_view text, bool repeat) {
    push_input_record(f.core().pending_input,
                      input::QueuedKey{.key = typed(text), .repeat = repeat});
    f.apply();
  };
  queue("x", false);
  queue("x", true);
  queue("x", true);
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"a", "bind", "bind", "bind"}));
  queue_key_release(f.core(), typed("x"));
  f.apply();
  // The release ended the press that the binding had taken. This repeat therefore goes down the
  // normal road again, and the focused element hears it first.
  queue("x", true);
  EXPECT_EQ(f.app().calls.back(), "a");
}

TEST(KeyDispatch, ReleasesOfAnIdleWindowWithoutListenersAreDropped) {
  KeyFixture f;
  f.commit([](Cx&) { return Element().child(Element().key("x").size(10, 10)); });
  // Clears the dirty state by hand so that the window counts as idle. With no element listening
  // for releases, the release is refused at the door and the queue stays empty, so an idle window
  // is given no work.
  f.core().tree.dirty = 0;
  EXPECT_FALSE(queue_key_release(f.core(), typed("q")));
  EXPECT_TRUE(f.core().pending_input.empty());
}

// The commit notes whether any element hears releases; an idle window reads
// that note instead of looking through its elements.
TEST(KeyDispatch, TheCommitNotesWhetherAnElementHearsReleases) {
  KeyFixture f;
  KeyHandler release = on_key_state<KeyState_>([](KeyState_&, const KeyInput&) { return true; });
  f.commit([&](Cx&) {
    return Element().child(Element().key("x").size(10, 10).on_key_release(release));
  });
  EXPECT_TRUE(f.core().keys.key_release_handlers_present);
  f.core().tree.dirty = 0;
  EXPECT_TRUE(queue_key_release(f.core(), typed("q")));
  // Throws away the release that was just queued, so that the check for an empty queue at the end
  // of the test is about the second half alone.
  f.core().pending_input.clear();

  // The same view without its handler. This commit has to lower the note again, not just leave it
  // as the earlier commit set it.
  f.commit([](Cx&) { return Element().child(Element().key("x").size(10, 10)); });
  EXPECT_FALSE(f.core().keys.key_release_handlers_present);
  f.core().tree.dirty = 0;
  EXPECT_FALSE(queue_key_release(f.core(), typed("q")));
  EXPECT_TRUE(f.core().pending_input.empty());
}

TEST(KeyDispatch, AncestorsHearKeysTheFocusedElementDeclines) {
  KeyFixture f;
  auto handler = [](std::string name, bool take) {
    return on_key_state<KeyState_>([name, take](KeyState_& s, const KeyInput&) {
      s.calls.push_back(name);
      return take;
    });
  };
  f.commit([&](Cx&) {
    return Element()
        .key("outer")
        .on_key(handler("outer", true))
        .child(Element().key("inner").size(10, 10).focusable().on_key(handler("inner", false)));
  });
  f.focus("inner");
  f.press(typed("k"));
  // One key gives one flag, and it is true because outer took it. That inner declined first is
  // visible in the log alone.
  EXPECT_EQ(f.apply(), std::vector<bool>{true});
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"inner", "outer"}));
}

// A focused element whose node went with a commit still hears its keys
// through the handler that commit kept; one never focused is forgotten.
TEST(KeyDispatch, AFocusedElementWhoseNodeWentKeepsItsKeyHandler) {
  KeyFixture f;
  auto handler = [](std::string name) {
    return on_key_state<KeyState_>([name](KeyState_& s, const KeyInput&) {
      s.calls.push_back(name);
      return true;
    });
  };
  // The view reads this flag by reference, so the same function yields the tree with both rows on
  // the first commit and the bare root on the second.
  bool shown = true;
  auto view = [&](Cx&) {
    Element root = Element().key("root");
    if (shown) {
      root = std::move(root)
                 .child(Element().key("row").size(10, 10).focusable().on_key(handler("row")))
                 .child(Element().key("other").size(10, 10).focusable().on_key(handler("other")));
    }
    return root;
  };
  f.commit(view);
  // Both paths are taken while the nodes exist; after the second commit path_of would return an
  // empty string for them.
  const std::string row = f.path_of("row"), other = f.path_of("other");
  // Only "row" has the focus when the commit removes both rows. That difference decides the rest:
  // its handler is kept and takes the key, while the key sent to "other" finds no handler and is
  // declined.
  f.focus("row");
  shown = false;
  f.commit(view);
  ASSERT_FALSE(live_node_by_path(f.core(), row));
  f.core().focus.focused_path = row;  // focus carried, as for a row out of its list's window
  f.press(typed("k"));
  EXPECT_EQ(f.apply(), std::vector<bool>{true});
  f.core().focus.focused_path = other;
  f.press(typed("k"));
  EXPECT_EQ(f.apply(), std::vector<bool>{false});
  EXPECT_EQ(f.app().calls, std::vector<std::string>{"row"});
}

TEST(KeyDispatch, UpAndDownFollowTheLaidOutLines) {
  KeyFixture f;
  f.app().field = edit_model_from_str("one\ntwo\nthree");
  f.app().field.line_mode = static_cast<uint8_t>(EditLineMode::multi_line);
  edit_set_selection(f.app().field, 1, 1);
  // Returns a view for a given width. The inner lambda copies the width, because the parameter is
  // gone by the time the commit calls the view, and refers to the fixture so that each commit lays
  // out the current text.
  auto view = [&f](float width) {
    return [&f, width](Cx&) {
      Element box = text_box_element(f.app().field, TextStyle{});
      box = std::move(box).key("field").size(width, 200);
      box = std::move(box).edits<KeyState_>([](KeyState_& s) -> EditModel& { return s.field; });
      return Element().child(std::move(box));
    };
  };
  f.commit(view(300));
  f.focus("field");
  std::vector<uint64_t> lines;
  for (int i = 0; i < 3; ++i) {
    f.press(named(KeyKind::down));
    f.apply();
    lines.push_back(edit_line_of_offset(f.app().field, f.app().field.caret));
    f.commit(view(300));
  }
  EXPECT_EQ(lines, (std::vector<uint64_t>{1, 2, 2}));
  EXPECT_EQ(f.app().field.caret, f.app().field.text.size());  // down on the last line: the end

  // One long line wrapped in a narrow box: Down lands on its second visual line.
  f.app().field = edit_model_from_str("wrapped words in a narrow box");
  f.app().field.line_mode = static_cast<uint8_t>(EditLineMode::multi_line);
  edit_set_selection(f.app().field, 0, 0);
  f.commit(view(60));
  f.press(named(KeyKind::down));
  f.apply();
  // The text is a single line to the model, so if wrapping were ignored Down would run to its end,
  // as on a last line. A caret strictly between 0 and the length shows that it stopped at the next
  // visual line.
  EXPECT_GT(f.app().field.caret, 0u);
  EXPECT_LT(f.app().field.caret, f.app().field.text.size());
}

// Keys that arrive together are handled one after another on the same tree:
// each moves over the text the keys before it left, not the text the last
// commit laid out.
TEST(KeyDispatch, KeysBeforeTheNextCommitMoveOverTheTextTheyEdited) {
  KeyFixture f;
  f.app().field = edit_model_from_str("abcdef\n");
  f.app().field.line_mode = static_cast<uint8_t>(EditLineMode::multi_line);
  // Offset 7 is the end of "abcdef\n", which puts the caret on the empty second line.
  edit_set_selection(f.app().field, 7, 7);
  f.commit([&f](Cx&) {
    Element box = text_box_element(f.app().field, TextStyle{});
    box = std::move(box).key("field").size(300, 200);
    box = std::move(box).edits<KeyState_>([](KeyState_& s) -> EditModel& { return s.field; });
    return Element().child(std::move(box));
  });
  f.focus("field");
  // There is no commit inside this loop, and that is the point of the test. Typing gives
  // "abcdef\nabc" with the caret at column 3 of the second line, so Up lands at offset 3. In the
  // committed layout that line was still empty, and column 0 would have led to offset 0. The loop
  // variable is a copy because elements of a braced list are const and could not be moved from.
  for (KeyInput k : {typed("abc"), named(KeyKind::up)}) {
    f.press(std::move(k));
    f.apply();
  }
  EXPECT_EQ(f.app().field.text, "abcdef\nabc");
  EXPECT_EQ(f.app().field.caret, 3u);  // above the end of "abc"
}

TEST(KeyDispatch, AModifierKeyAloneReachesTheWindowsKeyHandler) {
  KeyFixture f;
  f.commit([](Cx&) { return Element().child(Element().key("x").size(10, 10)); });
  // Modifier keys are reported as keys of their own when this switch is on, and here it is
  // switched on before the first signal.
  f.core().keys.modifier_keys.enabled = true;
  f.core().keys.window_key_handler = on_key_state<KeyState_>([](KeyState_& s, const KeyInput& k) {
    s.calls.push_back(std::string(key_value_name(k.value)) + " " +
                      std::to_string(k.value.modifier) + (k.value.pressed ? " down" : " up"));
    return true;
  });
  handle_key_signal(f.core(), KeySignal::key({.shift = 1}, true, false, 60));
  handle_key_signal(f.core(), KeySignal::key({.shift = 1}, true, true, 60));  // auto-repeat
  // No release was sent for the key, so the cleared signal has to supply it. The log ends with an
  // "up" that matches the one "down", and the auto-repeat in between adds nothing.
  handle_key_signal(f.core(), KeySignal::cleared());
  f.apply();
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"Modifier 0 down", "Modifier 0 up"}));
  EXPECT_EQ(f.core().keys.modifiers, (std::array<uint8_t, 5>{}));
}

TEST(KeyDispatch, ValueControlsStepWithArrowsPagesAndEnds) {
  // Runs with and without a handler for Home and End. The steps must be the same in both runs;
  // just the destination of those two keys changes.
  for (bool ends : {true, false}) {
    SCOPED_TRACE(ends);
    KeyFixture f;
    f.commit([ends](Cx&) {
      Element slider = Element().key("slider").size(200, 20).focusable().on_step<KeyState_>(
          [](KeyState_& s, HandlerContext&, int32_t step) {
            s.calls.push_back("step " + std::to_string(step));
          });
      if (ends)
        slider = std::move(slider).on_home_end<KeyState_>(
            [](KeyState_& s, HandlerContext&, bool to_end) {
              s.calls.push_back(to_end ? "end" : "start");
            });
      return Element().child(std::move(slider));
    });
    f.core().keys.window_key_handler = on_key_state<KeyState_>([](KeyState_& s, const KeyInput& k) {
      s.calls.push_back("window " + std::string(key_value_name(k.value)));
      return true;
    });
    f.focus("slider");
    for (KeyKind kind : {KeyKind::left, KeyKind::right, KeyKind::up, KeyKind::down,
                         KeyKind::page_up, KeyKind::page_down, KeyKind::home, KeyKind::end})
      f.press(named(kind));
    f.press(named(KeyKind::right, {.shift = 1}));  // shifted: not a step
    f.apply();
    // Right and Up step forward, Left and Down step back, and the page keys step by ten with the
    // same signs. The entries follow the order of the keys queued above.
    std::vector<std::string> want{"step -1", "step 1", "step 1", "step -1", "step 10", "step -10"};
    if (ends) {
      want.insert(want.end(), {"start", "end"});
    } else {
      // Without a Home and End handler the control declines the two keys, and they travel on to
      // the window's handler instead of being swallowed.
      want.insert(want.end(), {"window Home", "window End"});
    }
    want.push_back("window Right");
    EXPECT_EQ(f.app().calls, want);
  }
}

TEST(KeyDispatch, EnterPressesTheDefaultButtonUnlessTheFocusOwnsTheArrows) {
  KeyFixture f;
  f.commit([](Cx&) {
    Element ok = Element().key("ok").size(40, 20).focusable().default_button().on_press<KeyState_>(
        [](KeyState_& s, HandlerContext&, Point) { s.calls.push_back("ok"); });
    Element slider = Element().key("slider").size(200, 20).focusable().on_step<KeyState_>(
        [](KeyState_& s, HandlerContext&, int32_t step) {
          s.calls.push_back("step " + std::to_string(step));
        });
    Element list = Element().key("list").kind_name("list").focus_group().child(
        Element().key("row").size(200, 20).focusable());
    return Element()
        .child(Element().key("plain").size(20, 20).focusable())
        .child(std::move(slider))
        .child(std::move(list))
        .child(std::move(ok));
  });
  // Enter reaches the default button from the plain element. The slider has step handling and the
  // row is a member of a focus group, so both use the arrows themselves, and Enter must not press
  // a button elsewhere in the view while they have focus.
  for (const char* focused : {"plain", "slider", "row"}) {
    SCOPED_TRACE(focused);
    f.focus(focused);
    f.press(named(KeyKind::enter));
    f.apply();
    const bool owns_arrows = std::string_view(focused) != "plain";
    EXPECT_EQ(f.app().calls,
              owns_arrows ? std::vector<std::string>{} : std::vector<std::string>{"ok"});
    f.app().calls.clear();
  }
}

// A focus group of any kind is one Tab stop, its chosen or focused member.
// Arrows move inside every group, wrapping where the kind does not stop at
// the ends.
TEST(FocusOrder, GroupsGiveOneStopAndHiddenContainersNone) {
  using Keys = std::vector<std::string>;
  // stops lists the Tab stops while nothing in the group has focus, and stops_focused lists them
  // once m3 has it. The arrow is a key that moves within that kind of group.
  struct Case {
    StaticText kind;
    Keys stops, stops_focused;
    KeyKind arrow;
  };
  const Case cases[] = {
      {"listbox", {"before", "m2"}, {"before", "m3"}, KeyKind::down},
      {"list", {"before", "m2"}, {"before", "m3"}, KeyKind::up},
      {"toolbar", {"before", "m2"}, {"before", "m3"}, KeyKind::right},
      {"group", {"before", "m2"}, {"before", "m3"}, KeyKind::right},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.text);
    KeyFixture f;
    auto member = [](const char* k, bool is_default = false) {
      // The default flag marks the chosen member. Here it is m2, neither the first nor the last,
      // so a rule that picked an end of the group would give a different stop.
      return Element().key(k).size(20, 20).focusable().focus_option(is_default);
    };
    f.commit([&](Cx&) {
      return Element()
          .child(Element().key("before").size(20, 20).focusable())
          .child(Element()
                     .key("group")
                     .kind_name(c.kind)
                     .focus_group()
                     .child(member("m1"))
                     .child(member("m2", true))
                     .child(member("m3")))
          .child(Element().key("hidden").opacity(0).child(member("inside")))
          .child(Element().key("zero").size(0, 20).focusable());
    });
    auto stops = [&] {
      Keys keys;
      // The key is read without a test, which works because every element in this view that can be
      // a stop has one.
      for (uint32_t i : focus_order(f.core())) keys.push_back(*f.core().tree.nodes[i].key);
      return keys;
    };
    EXPECT_EQ(stops(), c.stops);
    // A focused member takes the place of the chosen one as the group's stop. The element inside
    // the fully transparent container and the one of zero width are absent from both lists.
    f.focus("m3");
    EXPECT_EQ(stops(), c.stops_focused);
    f.press(named(c.arrow));
    f.apply();
    // The focus is on m3, the last member. The list goes Up to m2, and the other kinds go forward
    // past the end and wrap around to m1.
    EXPECT_EQ(f.core().focus.focused_path, f.path_of(c.arrow == KeyKind::up ? "m2" : "m1"));
  }
}

TEST(KeyDispatch, TabInAMultiLineFieldIndentsListsAndLeavesParagraphs) {
  KeyFixture f;
  f.app().field = edit_model_from_str("item");
  // One entry per line: the single line is a bullet. After Tab the same entry carries an indent of
  // 1, and the focus has not left the field.
  f.app().field.line_kinds = {line_entry(LineKind::bullet)};
  auto view = [&f](Cx&) {
    Element box = text_box_element(f.app().field, TextStyle{});
    box = std::move(box).key("field").size(200, 40);
    box = std::move(box).edits<KeyState_>([](KeyState_& s) -> EditModel& { return s.field; });
    return Element().child(std::move(box)).child(Element().key("next").size(20, 20).focusable());
  };
  f.commit(view);
  f.focus("field");
  f.press(named(KeyKind::tab));
  f.apply();
  EXPECT_EQ(f.core().focus.focused_path, f.path_of("field"));
  EXPECT_EQ(f.app().field.line_kinds, (std::vector<uint16_t>{line_entry(LineKind::bullet, 1)}));

  f.app().field = edit_model_from_str("plain");
  // The new model has no list line, so it is committed before the next Tab. The field still has
  // focus from the first half, and this time the key moves on to "next".
  f.commit(view);
  f.press(named(KeyKind::tab));
  f.apply();
  EXPECT_EQ(f.core().focus.focused_path, f.path_of("next"));
}

// Builds a record as the input method would send it. In the tests that follow, 0 carries text
// still being composed, 2 carries the finished text and 3 says that the input method was switched
// on.
InputPayload ime(uint64_t sub_kind, std::string_view text) {
  return input::KeyEdit{KeyEditEvent{sub_kind, kiv::SecretString(text), std::nullopt}};
}

TEST(TextInput, CompositionOwnsEnterAndACommitTypes) {
  KeyFixture f;
  f.commit([](Cx&) { return Element().child(field_view(true)); });
  f.focus("field");
  push_input_record(f.core().pending_input, ime(0, "ka"));
  // Taken, as the second flag shows, yet it does not submit, because a composition is open. After
  // the finished text has arrived the same key submits, so the log holds one "submit" for two
  // presses.
  f.press(named(KeyKind::enter));  // the input method's, not a submit
  push_input_record(f.core().pending_input, ime(2, "\u304b"));
  f.press(named(KeyKind::enter));
  EXPECT_EQ(f.apply(), (std::vector<bool>{true, true, true, true}));
  EXPECT_EQ(f.app().field.text, "\u304b");
  EXPECT_FALSE(f.app().field.composition);
  EXPECT_EQ(f.app().calls, std::vector<std::string>{"submit"});
}

TEST(TextInput, PasteGoesToTheFocusedField) {
  KeyFixture f;
  f.commit([](Cx&) { return Element().child(field_view()); });
  f.focus("field");
  // The model is made rich so that the paste can keep the formatting from the HTML; the plain text
  // alone would carry no marks.
  f.app().field.rich = true;
  f.press(key(KeyValue::command_key(U'v'), {.cmd = 1, .ctrl = 1}));
  EXPECT_EQ(f.apply(), std::vector<bool>{true});
  // Ctrl+V inserts nothing itself. It leaves a request for the clipboard, and the content arrives
  // later as a record of its own, which is queued next.
  EXPECT_TRUE(f.frame.paste);
  push_input_record(f.core().pending_input,
                    input::Paste{ClipboardContent{
                        kiv::SecretString("a bold"), std::string("<p>a <b>bold</b></p>"), {}}});
  EXPECT_EQ(f.apply(), std::vector<bool>{true});
  EXPECT_EQ(f.app().field.text, "a bold");
  // In "a bold" the bold word covers offsets 2 to 6, with the end exclusive, so the range counts
  // characters of the pasted text and not of the HTML.
  EXPECT_EQ(f.app().field.marks, (std::vector<EditMark>{EditMark{MarkKind::strong, {}, 2, 6}}));
}

// "See a, b and c": three links, each opening its target.
Element three_links() {
  Element e = text_element("See a, b and c").key("links").width(300).selectable().focusable();
  auto& text = element_text_make_mut(e.text);
  // Offsets 4, 7 and 13 are where the letters a, b and c stand in the text, and every link is one
  // character long. The first element spells out std::pair because the type of the braced list is
  // deduced from it; the others then convert to that type.
  for (auto [start, target] : {std::pair{4u, "a"}, {7u, "b"}, {13u, "c"}})
    text.links.push_back(TextSpan{target, std::nullopt, "link", start, start + 1});
  e = std::move(e).on_link<KeyState_>([](KeyState_& s, HandlerContext&, std::string_view target) {
    s.calls.push_back("open " + std::string(target));
  });
  return std::move(e).on_link_secondary(LinkSecondaryHandler(
      [](const StateAccess& access, HandlerContext&, std::string_view target, Point at) {
        // The position is cut to whole numbers before it is logged, so an entry reads like "menu a
        // 5,6".
        resolve_state<KeyState_>(access).calls.push_back(
            "menu " + std::string(target) + " " + std::to_string(static_cast<int>(at.x)) + "," +
            std::to_string(static_cast<int>(at.y)));
        return true;
      }));
}

// The text has a focusable neighbour on both sides, so Tab can enter and leave its links from
// either end.
Element links_view() {
  return Element()
      .child(Element().key("before").size(50, 20).focusable())
      .child(three_links())
      .child(Element().key("after").size(50, 20).focusable());
}

TEST(LinkFocus, TabStepsThroughTheLinksOfFocusedText) {
  KeyFixture f;
  f.commit([](Cx&) { return links_view(); });
  f.focus("before");
  struct Step {
    bool back;
    const char* focused;
    std::optional<uint32_t> link;
  };
  // Going forward, Tab stops at links 0, 1 and 2 before it leaves for "after". Going back, the
  // text is entered at its last link and left from its first. The focused path stays the same
  // while the current link changes, which is why both are checked.
  const std::vector<Step> steps = {{false, "links", 0}, {false, "links", 1},
                                   {false, "links", 2}, {false, "after", std::nullopt},
                                   {true, "links", 2},  {true, "links", 1},
                                   {true, "links", 0},  {true, "before", std::nullopt}};
  for (const Step& step : steps) {
    f.press(named(KeyKind::tab, {.shift = step.back}));
    EXPECT_EQ(f.apply(), std::vector<bool>{true});
    EXPECT_EQ(f.core().focus.focused_path, f.path_of(step.focused));
    const auto index = node_by_key(f.core(), *f.core().focus.focused_path);
    EXPECT_EQ(current_link_of(f.core(), *index), step.link) << step.focused;
  }
}

TEST(LinkFocus, EnterAndSpaceOpenTheCurrentLinkAndTheMenuKeyItsMenu) {
  KeyFixture f;
  f.commit([](Cx&) { return links_view(); });
  build_paint(f.core());
  f.focus("before");
  // Two Tabs from "before" reach the first link and then the second, so "b" is the current link
  // for the keys that follow.
  f.press(named(KeyKind::tab));
  f.press(named(KeyKind::tab));
  f.press(named(KeyKind::enter));
  f.press(typed(" "));
  f.press(typed(" "), true);  // held: once
  // The held Space is taken as well, although it opens nothing: five keys give five true flags but
  // the log has two entries.
  EXPECT_EQ(f.apply(), (std::vector<bool>{true, true, true, true, true}));
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"open b", "open b"}));
  // The item the request record names is the link's target.
  f.press(named(KeyKind::context_menu));
  EXPECT_EQ(f.apply(), std::vector<bool>{true});
  ASSERT_EQ(f.app().calls.size(), 3u);
  // Just the start of the entry is compared, since the rest is a position that depends on how the
  // text was laid out.
  EXPECT_TRUE(f.app().calls[2].starts_with("menu b ")) << f.app().calls[2];
  EXPECT_EQ(focused_item_key(f.core()), "b");
  // A click elsewhere ends the link focus: Enter then presses nothing.
  f.focus("after");
  EXPECT_FALSE(f.core().keys.link_focus);
}

TEST(LinkFocus, TheCurrentLinkIsPaintedFocusedInsteadOfTheRing) {
  KeyFixture f;
  f.core().window.focus_ring_palette = {Color{0, 0, 1, 1}};
  f.commit([](Cx&) { return links_view(); });
  f.focus("before");
  f.press(named(KeyKind::tab));
  f.apply();
  build_paint(f.core());
  const auto index = node_by_key(f.core(), *f.core().focus.focused_path);
  ASSERT_TRUE(index);
  // There is a visible focus at this point, but the current link shows it, so the element as a
  // whole must offer no target for a ring.
  EXPECT_FALSE(focus_ring_target(f.core()));
  std::vector<LinkPiece> pieces;
  link_pieces(f.core().tree.nodes[*index], {0, 0}, pieces);
  // One Tab made the first link current, so the index reported as focused is 0.
  EXPECT_EQ(node_link_states(f.core(), f.core().tree.nodes[*index], pieces).focused, 0u);
  // Without visible focus the link shows nothing.
  f.core().focus.focus_visible = false;
  EXPECT_FALSE(node_link_states(f.core(), f.core().tree.nodes[*index], pieces).focused);
}

TEST(LinkFocus, ClickedLinksReachTheLinkHandlers) {
  KeyFixture f;
  f.core().hub.trace.trace_on = true;
  f.commit([](Cx&) { return links_view(); });
  const std::string path = f.path_of("links");
  push_input_record(f.core().pending_input, input::Link{path, 2});
  push_input_record(f.core().pending_input, input::Link{path, 3});  // no such link
  push_input_record(f.core().pending_input, input::LinkSecondary{path, 0, 5, 6});
  // Link numbers count from 0, so 2 is "c" and 3 is one past the end. The bad number is declined
  // and no handler runs for it. None of this needs focus, because the record names the element by
  // its path.
  EXPECT_EQ(f.apply(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(f.app().calls, (std::vector<std::string>{"open c", "menu a 5,6"}));
  const auto& log = f.core().hub.trace.trace_log;
  EXPECT_NE(std::find(log.begin(), log.end(), "link " + path + " c"), log.end());
}

// An element that records the raw key signals it hears and takes those of
// the Shift keys.
Element signal_listener() {
  return Element().key("pad").size(50, 20).focusable().on_key_signal(
      KeySignalHandler([](const StateAccess& access, HandlerContext&, KeySignal signal) {
        auto& calls = resolve_state<KeyState_>(access).calls;
        if (signal.form() == KeySignal::Form::cleared) {
          calls.push_back("cleared");
          return false;
        }
        // The form is tested before the code is read, so a signal of another form is not asked for
        // a key code. Codes 60 and 61 are the ones taken as Shift.
        const bool shift =
            signal.form() == KeySignal::Form::key && (signal.code() == 60 || signal.code() == 61);
        return shift;
      }));
}

TEST(KeySignals, ModifierKeysTheFocusedElementTakesNeverReachKeyHandlers) {
  KeyFixture f;
  f.commit([](Cx&) {
    return Element().child(signal_listener()).child(Element().key("x").size(9, 9).focusable());
  });
  f.core().keys.modifier_keys.enabled = true;
  f.core().keys.window_key_handler = on_key_state<KeyState_>([](KeyState_& s, const KeyInput& k) {
    s.calls.push_back("Modifier " + std::to_string(k.value.modifier) +
                      (k.value.pressed ? " down" : " up"));
    return true;
  });
  f.focus("pad");
  handle_key_signal(f.core(), KeySignal::key({.shift = 1}, true, false, 60));  // taken
  handle_key_signal(f.core(), KeySignal::key({}, false, false, 60));
  // The listener declines this code, so the key goes on and reaches the window's handler. The
  // press and the release with code 60 were both taken and left nothing in the log.
  handle_key_signal(f.core(), KeySignal::key({.cmd = 1, .ctrl = 1}, true, false, 55));  // not
  f.apply();
  EXPECT_EQ(f.app().calls, std::vector<std::string>{"Modifier 2 down"});
  // Focus moving away tells the element every key went up.
  f.app().calls.clear();
  // The element hears "cleared" during the focus change itself, without an apply. The Control key
  // was still down, so an element that tracks held keys would otherwise go on waiting for its
  // release.
  f.focus("x");
  EXPECT_EQ(f.app().calls, std::vector<std::string>{"cleared"});
  f.focus("pad");
  f.focus("pad");  // no move: nothing to tell
  EXPECT_EQ(f.app().calls, std::vector<std::string>{"cleared"});
}

TEST(FocusMove, KeyboardMovesDropTheSelectionAndPointerMovesOnlyIntoFields) {
  struct Case {
    const char* to;
    bool visible;
    bool keeps_selection;
  };
  // The flag says whether focus is shown, which stands for a keyboard move. A pointer move to the
  // button keeps the selected text, a keyboard move to it drops the selection, and a pointer move
  // into the field drops it too.
  for (const Case c :
       {Case{"button", false, true}, Case{"button", true, false}, Case{"field", false, false}}) {
    SCOPED_TRACE(std::string(c.to) + (c.visible ? " visible" : ""));
    KeyFixture f;
    f.commit([](Cx&) {
      return Element()
          .child(text_element("some words").key("words").width(200).selectable())
          .child(Element().key("button").size(50, 20).focusable())
          .child(field_view());
    });
    build_paint(f.core());
    apply_selection_request(f.core(), SelectRangeRequest{"words", 0, 4});
    // Confirms that the range 0 to 4, the word "some", really is selected; without it the cases
    // that expect no selection would pass for nothing.
    ASSERT_TRUE(f.core().selection.state.anchor_path);
    // Lowered here so that the check below shows that focus_element raised it. A move of focus
    // must have the input method told again.
    f.core().keys.input_method_resend = false;
    focus_element(f.core(), f.path_of(c.to), c.visible);
    EXPECT_EQ(f.core().selection.state.anchor_path.has_value(), c.keeps_selection);
    EXPECT_EQ(f.core().focus.focus_visible, c.visible);
    EXPECT_TRUE(f.core().keys.input_method_resend);
    EXPECT_EQ(f.core().focus.last_focused_path, f.path_of(c.to));
  }
}

TEST(TextInput, WithoutAFocusedFieldTheWindowsHookTakesTheInputMethod) {
  KeyFixture f;
  f.commit([](Cx&) { return Element().child(field_view()); });
  std::vector<std::string> heard;
  // The hook logs the kind and the text of each event it is given. Enter during the composition is
  // taken, but it does not appear in this log, since it is a key and not an event of the input
  // method.
  f.core().keys.input_method_hook = [&](const StateAccess&, const KeyEditEvent& e,
                                        WindowRequests&) {
    heard.push_back(std::to_string(e.sub_kind) + ":" + std::string(e.text.reveal()));
    return true;
  };
  push_input_record(f.core().pending_input, ime(3, ""));  // switched on: always the hook
  push_input_record(f.core().pending_input, ime(0, "ka"));
  EXPECT_EQ(f.apply(), (std::vector<bool>{true, true}));
  EXPECT_TRUE(composition_active(f.core()));
  f.press(named(KeyKind::enter));  // the composition's
  EXPECT_EQ(f.apply(), std::vector<bool>{true});
  // While the hook composes it keeps the events, also with a field focused.
  f.focus("field");
  // The field has focus by now, but the hook's composition is still open, so the first commit goes
  // to the hook and ends it. The second one finds nothing open and is typed into the field.
  push_input_record(f.core().pending_input, ime(2, "\u304b"));
  push_input_record(f.core().pending_input, ime(2, "x"));
  f.apply();
  EXPECT_EQ(heard, (std::vector<std::string>{"3:", "0:ka", "2:\u304b"}));
  EXPECT_EQ(f.app().field.text, "x");
}

// Chrome over the window (the playground's filter box) keeps its own state
// in the second slot: the input method and the raw key signal reach the
// field's model and handler through it, as every other call does.
struct ChromeState {
  EditModel filter = edit_model_from_str("");
  int signals = 0;
};

TEST(InputMethod, AFieldBoundToTheSecondStateIsReachedThroughIt) {
  // Declared before the fixture and therefore destroyed after it, so the reference stored in the
  // window's hub does not outlive the state.
  ChromeState chrome;
  // The mark is on the model in the second state, while the view's snapshot comes from a new,
  // unmarked model. The cache can only report a secure field if the sync reads the live model
  // through that state.
  chrome.filter.secure = true;
  KeyFixture f;
  f.core().hub.secondary_state = state_ref(chrome);
  f.commit([](Cx&) {
    Element box = text_box_element(edit_model_from_str(""), TextStyle{});
    box = std::move(box).key("filter").size(300, 40).edits<ChromeState>(
        [](ChromeState& s) -> EditModel& { return s.filter; });
    box = std::move(box).on_key_signal(
        KeySignalHandler([](const StateAccess& access, HandlerContext&, KeySignal) {
          ++resolve_state<ChromeState>(access).signals;
          return false;
        }));
    return Element().child(std::move(box));
  });
  f.focus("filter");
  InputMethodCache cache;
  sync_input_method(f.core(), true, cache);
  EXPECT_TRUE(cache.secure);
  WindowRequests requests;
  send_key_signal(f.core(), KeySignal::key({}, true, false, 1), requests);
  EXPECT_EQ(chrome.signals, 1);
}

TEST(InputMethod, OnOnlyForAFocusedWindowThatTakesTextAndResentAfterFocusMoves) {
  KeyFixture f;
  f.commit(
      [](Cx&) { return Element().child(field_view()).child(field_view(false, true).key("pin")); });
  InputMethodCache cache;
  // Lowered so that the first sync is not a forced resend; it then has nothing to say with no
  // field focused.
  f.core().keys.input_method_resend = false;
  // No field focused and no hook: nothing changes, nothing is sent.
  EXPECT_TRUE(sync_input_method(f.core(), true, cache).allowed.empty());
  f.focus("field");
  f.core().keys.text_input_area = std::array<float, 4>{10, 20, 1.5f, 16};
  InputMethodUpdate update = sync_input_method(f.core(), true, cache);
  // After a focus move the input method is switched off and then on again, so it starts afresh for
  // the new field. The next sync finds the cache up to date and sends nothing.
  EXPECT_EQ(update.allowed, (std::vector<bool>{false, true}));
  EXPECT_EQ(update.area, (std::array<float, 4>{10, 20, 1.5f, 16}));
  EXPECT_TRUE(sync_input_method(f.core(), true, cache).allowed.empty());
  // The window lost its focus in this call, so both entries are off even though the field inside
  // it is still the focused one.
  EXPECT_EQ(sync_input_method(f.core(), false, cache).allowed, (std::vector<bool>{false, false}));
  // A secure field never takes the input method.
  f.focus("pin");
  f.core().keys.text_input_area = std::array<float, 4>{10, 60, 1.5f, 16};
  EXPECT_EQ(sync_input_method(f.core(), true, cache).allowed, (std::vector<bool>{false, false}));
  EXPECT_TRUE(cache.secure);
  // A window whose hook reads composed text takes it with nothing focused.
  focus_element(f.core(), std::nullopt);
  f.core().keys.input_method_hook = [](const StateAccess&, const KeyEditEvent&, WindowRequests&) {
    return true;
  };
  EXPECT_EQ(sync_input_method(f.core(), true, cache).allowed, (std::vector<bool>{false, true}));
}

// A window whose view must not act on keys turns its key handlers off: the
// focused element's handler and the window's hear nothing and the key is
// not taken, while a focused field still takes what is typed.
TEST(KeyDispatch, WithTheKeyHandlerSwitchOffTheViewsHandlersHearNoKeys) {
  for (const bool on : {true, false}) {
    SCOPED_TRACE(on);
    KeyFixture f;
    f.core().keys.key_handlers_on = on;
    auto handler = [](std::string name) {
      return on_key_state<KeyState_>([name](KeyState_& s, const KeyInput&) {
        s.calls.push_back(name);
        return true;
      });
    };
    f.core().keys.window_key_handler = handler("window");
    f.commit([&](Cx&) {
      return Element()
          .key("root")
          .column()
          .child(Element().key("item").size(10, 10).focusable().on_key(handler("item")))
          .child(field_view());
    });
    f.press(typed("k"));
    // Nothing is focused for the first key, so the window's handler is the one that could take it.
    // With the switch off the flag is false, which tells the caller that the key is still free.
    EXPECT_EQ(f.apply(), std::vector<bool>{on});
    f.focus("item");
    f.press(typed("k"));
    EXPECT_EQ(f.apply(), std::vector<bool>{on});
    // With the switch on, the second key stops at the item, so "window" appears once and not
    // twice. The key typed into the field adds no entry in either run, and its text arrives in
    // both.
    const std::vector<std::string> heard =
        on ? std::vector<std::string>{"window", "item"} : std::vector<std::string>{};
    EXPECT_EQ(f.app().calls, heard);
    f.focus("field");
    f.press(typed("k"));
    EXPECT_EQ(f.apply(), std::vector<bool>{true});
    EXPECT_EQ(f.app().field.text, "k");
  }
}

}  // namespace
}  // namespace oskel
