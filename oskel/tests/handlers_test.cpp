/*
 * Checks how a handler written for one state type finds that state when it is called. A
 * StateAccess carries two type-tagged references, and the tests fill one or both with local
 * structs, run a press, completion, drag-out or text box accessor on it, then see which struct was
 * reached. A match may sit in either slot. With no match a press or drag-out stops the process,
 * while a completion is dropped.
 */
#include <gtest/gtest.h>

#include "oskel/view.h"

namespace oskel {
namespace {

// Has presses and an EditModel just as PlaygroundState does, so what tells the two apart in a
// lookup is the type, not the contents.
struct AppState {
  int presses = 0;
  Point last;
  EditModel search = edit_model_from_str("app");
};

struct PlaygroundState {
  int presses = 0;
  EditModel filter = edit_model_from_str("filter");
};

// What the dispatcher does for a press on an element: build the access on the
// stack and call the element's slot.
bool dispatch_press(const Element& e, StateRef primary, StateRef secondary, Point at) {
  // The access points at cx, so cx must be declared first. Both end with this call, so a handler
  // must not keep a reference to either.
  HandlerContext cx;
  StateAccess access{primary, secondary, {at}, &cx};
  // The slot is called without a check, so pass only elements that were given a press handler.
  return e.props->on_press(access, cx, at);
}

TEST(Handlers, PressReachesTheWindowStateThroughThePrimary) {
  AppState app;
  Element button =
      Element().key("open").on_press<AppState>([](AppState& s, HandlerContext&, Point p) {
        s.presses += 1;
        s.last = p;
      });
  // The handler returns nothing, yet the press must report true: a void handler counts as having
  // handled it.
  EXPECT_TRUE(dispatch_press(button, state_ref(app), {}, {3, 4}));
  EXPECT_TRUE(dispatch_press(button, state_ref(app), {}, {5, 6}));
  EXPECT_EQ(app.presses, 2);
  EXPECT_EQ(app.last, (Point{5, 6}));
}

TEST(Handlers, AHandlerReturningAFlagPassesItThrough) {
  AppState app;
  // The flag follows the point: x = 1 gives true and x = -1 gives false.
  Element e =
      Element().on_press<AppState>([](AppState&, HandlerContext&, Point p) { return p.x > 0; });
  EXPECT_TRUE(dispatch_press(e, state_ref(app), {}, {1, 0}));
  EXPECT_FALSE(dispatch_press(e, state_ref(app), {}, {-1, 0}));
}

TEST(Handlers, PlaygroundChromeFindsItsStateInTheSecondary) {
  AppState story;
  PlaygroundState stage;
  Element chrome = Element().on_press<PlaygroundState>(
      [](PlaygroundState& s, HandlerContext&, Point) { s.presses += 1; });
  Element story_button =
      Element().on_press<AppState>([](AppState& s, HandlerContext&, Point) { s.presses += 1; });
  // Both presses carry the same two references. Counts of exactly 1 show that each handler found
  // its own state and left the other alone.
  dispatch_press(chrome, state_ref(story), state_ref(stage), {});
  dispatch_press(story_button, state_ref(story), state_ref(stage), {});
  EXPECT_EQ(stage.presses, 1);
  EXPECT_EQ(story.presses, 1);
}

TEST(Handlers, CapturedValuesAreSharedNotCopiedAndLiveAsLongAsAHolder) {
  auto note_id = std::make_shared<std::string>("n1");
  // Taken before the move below. After it note_id is empty, so watch tells only whether the
  // handler's capture is still alive.
  std::weak_ptr<std::string> watch = note_id;
  EventHandler h =
      on_state<AppState>([id = std::move(note_id)](AppState& s, HandlerContext&, Point) {
        s.presses += static_cast<int>(id->size());
      });
  Element a = Element().on_press(h);
  Element b = a.clone();
  // Drops the test's own handle; a and its clone b still hold the handler.
  h.reset();
  AppState app;
  dispatch_press(b, state_ref(app), {}, {});
  // The captured string "n1" has two characters, so one press adds 2.
  EXPECT_EQ(app.presses, 2);
  // Assigning an empty element releases one holder. The capture must outlive it because b remains,
  // and goes when b is replaced too.
  a = Element();
  EXPECT_FALSE(watch.expired());
  b = Element();
  EXPECT_TRUE(watch.expired());
}

TEST(Handlers, TextBoxAccessorReachesTheModelOfItsOwnState) {
  AppState app;
  PlaygroundState stage;
  Element box =
      text_box_element(stage.filter, TextStyle{})
          .edits<PlaygroundState>([](PlaygroundState& s) -> EditModel& { return s.filter; });
  HandlerContext cx;
  StateAccess access{state_ref(app), state_ref(stage), {}, &cx};
  // Compares addresses, so a copy of the model with equal text would fail. The app state in the
  // primary slot has to be passed over.
  EXPECT_EQ(&box.edit_binding->accessor(access), &stage.filter);
}

// A menu answered after its window changed kind finds neither state: the
// answer is dropped with what the completion held, and nothing stops.
TEST(Handlers, ACompletionRunsOnTheStateOfItsTypeOrNotAtAll) {
  AppState app;
  PlaygroundState stage;
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  std::function<void(const StateAccess&, std::optional<std::string>)> chosen =
      completion<PlaygroundState>(
          [held = std::move(held)](PlaygroundState& s, std::optional<std::string> id) {
            if (id) s.presses += static_cast<int>(id->size());
          });
  // "abc" adds 3 through the secondary slot; "de" below adds 2 through the primary, making 5. The
  // third access holds no PlaygroundState, so neither count moves.
  chosen(StateAccess{state_ref(app), state_ref(stage), {}, nullptr}, "abc");
  EXPECT_EQ(stage.presses, 3);
  chosen(StateAccess{state_ref(stage), {}, {}, nullptr}, "de");
  EXPECT_EQ(stage.presses, 5);
  chosen(StateAccess{state_ref(app), {}, {}, nullptr}, "fgh");
  EXPECT_EQ(app.presses, 0);
  EXPECT_EQ(stage.presses, 5);
  // The three calls must have left no other holder of the captured value, or watch would not
  // expire here.
  chosen = nullptr;
  EXPECT_TRUE(watch.expired());
}

using HandlersDeathTest = ::testing::Test;

// EXPECT_DEATH runs its statement in a child process and matches the text against its stderr, so
// the parent's state is untouched.
TEST_F(HandlersDeathTest, WrongStateWithoutSecondaryStops) {
  AppState app;
  Element chrome = Element().on_press<PlaygroundState>(
      [](PlaygroundState& s, HandlerContext&, Point) { s.presses += 1; });
  EXPECT_DEATH(dispatch_press(chrome, state_ref(app), {}, {}),
               "oskel: handler registered for a different state type than the app's");
}

// A filled secondary does not help when its type is wrong as well.
TEST_F(HandlersDeathTest, WrongStateInBothSlotsStops) {
  PlaygroundState stage, story_state;
  Element app_button =
      Element().on_press<AppState>([](AppState& s, HandlerContext&, Point) { s.presses += 1; });
  EXPECT_DEATH(dispatch_press(app_button, state_ref(story_state), state_ref(stage), {}),
               "handler registered for a different state type than the app's");
}

// What a drag out carries is asked of the state like any handler: of the
// window's, else the playground's, and a wrong one stops.
TEST_F(HandlersDeathTest, ADragOutAsksItsOwnStateOrStops) {
  AppState app;
  app.presses = 3;
  PlaygroundState stage;
  Element card = Element().drag_out<AppState>(
      [](const AppState& s) { return "note-" + std::to_string(s.presses); });
  EXPECT_EQ(card.props->drag_out(StateAccess{state_ref(app), {}, {}, nullptr}), "note-3");
  // The window's state has the wrong type here, so the answer comes from the secondary: presses is
  // 3, hence "note-3".
  EXPECT_EQ(card.props->drag_out(StateAccess{state_ref(stage), state_ref(app), {}, nullptr}),
            "note-3");
  EXPECT_DEATH(card.props->drag_out(StateAccess{state_ref(stage), {}, {}, nullptr}),
               "handler registered for a different state type than the app's");
}

TEST(Handlers, TypeIdentsDifferPerType) {
  EXPECT_EQ(type_ident<AppState>(), type_ident<AppState>());
  EXPECT_NE(type_ident<AppState>(), type_ident<PlaygroundState>());
  // The message expected by the death tests is 60 characters long once its leading "oskel: " is
  // left off.
  EXPECT_EQ(kWrongStateType.size(), 60u);
}

}  // namespace
}  // namespace oskel
