// The playground's buttons, pressed as the window's dispatch presses them:
// each leaves its command in the window's request record, for the
// playground's next commit, and none acts on the playground at once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "oskel-playground/live_stage.h"
#include "oskel-playground/playground_messages.h"
#include "oskel-runtime/playground_open.h"
#include "oskel-runtime/window_requests.h"

namespace oskel {
namespace {

// Searches depth first, an element before its children. The result points into the given tree, so
// the root must outlive it.
const Element* find_key(const Element& e, std::string_view key) {
  if (e.key_text && *e.key_text == key) return &e;
  for (const Element& child : e.children)
    if (const Element* found = find_key(child, key)) return found;
  return nullptr;
}

// Passed to StateAccess as the window's own state, beside the playground's, so that a handler gets
// two states of different types.
struct WindowOwnState {
  int unused = 0;
};

// Holds the playground state the views are built from, and presses buttons by calling their
// handlers directly, without a window.
class ButtonMessages : public ::testing::Test {
 protected:
  // The first entry has two variants and a trigger, and there is one named stage size, so that the
  // variant, trigger and size buttons have something to act on.
  PlaygroundState state = [] {
    PlaygroundState made;
    made.entries = {
        {.name = "Cards/Red", .variants = {"Bright", "Dim"}, .triggers = {{U'x', "Expand"}}},
        {.name = "Cards/Blue"},
    };
    made.listed = {0, 1};
    made.stage_sizes = {{"Phone", 390, 844}};
    return made;
  }();
  WindowOwnState own;

  // The commands one press of `key` sent, read back as the playground
  // reads its messages.
  std::vector<PlaygroundCommand> press(const Element& root, std::string_view key) {
    // A missing button or an empty handler fails the expectation, but the call is then skipped and
    // the press returns no commands instead of crashing.
    const Element* button = find_key(root, key);
    const EventHandler* handler = button && button->props ? &button->props->on_press : nullptr;
    EXPECT_TRUE(handler && *handler) << key;
    // A new record for every press, so that the commands returned belong to this press alone.
    WindowRequests requests;
    HandlerContext context{&requests, {}};
    StateAccess access{state_ref(own), state_ref(state), {Point{}}, &context};
    if (handler && *handler) (*handler)(access, context, Point{});
    std::vector<PlaygroundCommand> sent;
    for (const PlaygroundMessage& message : requests.playground_messages) {
      auto command = playground_message_command(message);
      EXPECT_TRUE(command) << key;
      if (command) sent.push_back(std::move(*command));
    }
    // A command put straight into the state would bypass the request record, so the state's own
    // queue must still be empty.
    EXPECT_TRUE(state.pending_commands.empty()) << key;
    return sent;
  }

  Element open_view() {
    Cx cx;
    return playground_live_stage(state, StageContent{}, {false, false}, 1400, 800, cx);
  }
};

using Commands = std::vector<PlaygroundCommand>;

TEST_F(ButtonMessages, EveryButtonSendsItsCommandThroughTheRequestRecord) {
  // One tree serves every case, as the presses send messages and leave the state it was built from
  // unchanged.
  const Element root = open_view();
  struct Case {
    std::string_view key;
    Commands sent;
  };
  // Numbers in keys count from zero: item 1 is "Cards/Blue" and variant 1 is "Dim". A folder row
  // sends two messages, and their order matters to the comparison: first the selection, then the
  // toggle.
  const Case cases[] = {
      {"playground-back", {ClosePlayground{}}},
      {"playground-item-1", {SelectStory{1}}},
      {"playground-group-0", {SelectFolder{"Cards"}, SetFolderOpen{"Cards", FolderOpen::toggle}}},
      {"playground-variant-1", {ChooseVariant{1}}},
      {"playground-trigger-r", {Replay{}}},
      {"playground-trigger-x", {FireTrigger{U'x'}}},
      {"playground-size", {SetStageSize{1}}},
      {"playground-reduce-motion", {SetReduceMotion{true}}},
      {"playground-theme", {SetStageTheme{StageTheme::dark}}},
  };
  for (const Case& c : cases) EXPECT_EQ(press(root, c.key), c.sent) << c.key;
  // The same trigger pressed again sends an equal message again.
  EXPECT_EQ(press(root, "playground-trigger-x"), (Commands{FireTrigger{U'x'}}));
}

TEST_F(ButtonMessages, TheClosedBarsButtonOpensThePlayground) {
  // Both flags are set before the view is built, because the view is made from the state as it
  // stands at that call.
  state.open = false;
  state.closed_bar = true;
  const Element root = playground_closed(state, Element(), false, 800, 600);
  EXPECT_EQ(press(root, "playground-open"), (Commands{OpenPlayground{}}));
}

// Encodes and decodes each command and expects an equal one back, including those with an empty
// name or no variant.
TEST(PlaygroundMessages, EveryCommandComesBackAsItWasSentAndDamagedOnesAreDropped) {
  const Commands commands = {
      SelectStory{7},
      Replay{},
      ChooseVariant{2},
      FireTrigger{U'é'},
      SelectFolder{"Forms/Buttons"},
      SetFolderOpen{"Forms", FolderOpen::close},
      ClosePlayground{},
      OpenPlayground{"Cards/Red"},
      OpenPlayground{},
      TogglePlayground{},
      OpenPlaygroundAt{"Cards", "Dim"},
      SetStageTheme{StageTheme::follow},
      SetStageSize{3},
      SetReduceMotion{false},
      LeaveNotice{},
  };
  for (const PlaygroundCommand& command : commands)
    EXPECT_EQ(playground_message_command(playground_message(command)), command) << command.index();
  // A handler's own open request reads as the playground's open.
  WindowRequests requests;
  open_playground_at(requests, "Cards", std::nullopt);
  // An assertion rather than an expectation, since the next lines read element 0.
  ASSERT_EQ(requests.playground_messages.size(), 1u);
  const PlaygroundCommand open = OpenPlaygroundAt{"Cards", std::nullopt};
  EXPECT_EQ(playground_message_command(requests.playground_messages[0]), open);

  // Each damaged message breaks one thing: a number one byte short, a theme value of 9, and a
  // folder selection without its text. Decoding must give nothing rather than a command with a
  // made-up value.
  PlaygroundMessage cut = playground_message(SelectStory{7});
  cut.bytes.pop_back();
  PlaygroundMessage theme = playground_message(SetStageTheme{StageTheme::dark});
  theme.bytes[1] = 9;
  PlaygroundMessage nameless = playground_message(SelectFolder{"Forms"});
  nameless.text.reset();
  for (const PlaygroundMessage& damaged :
       {cut, theme, nameless, PlaygroundMessage{std::nullopt, {}}, PlaygroundMessage{"x", {200}}})
    EXPECT_EQ(playground_message_command(damaged), std::nullopt);
}

}  // namespace
}  // namespace oskel
