/*
 * Sends key presses with xdotool to windows on an X server and checks the events that the loop
 * delivers for them. Most tests go through type(), which queues steps on the script, runs the loop
 * and returns the recorded key events, and presses_of() then drops the releases. Compose tables,
 * layouts and input method settings must be in place before recreate_loop(), which has to come
 * before the window is made. The last test skips the server's keys and calls the window's pre-edit
 * functions directly.
 */
#include <gmock/gmock.h>

#include <clocale>
#include <cstdlib>
#include <cwchar>

#include "x11_script.h"
// After gtest: the X headers define bare macros such as None.
#include "../src/x11_window.h"

namespace kiv::window::testing {
namespace {

using namespace std::chrono_literals;

// Adds typing to X11Test, which supplies the loop and the script. The variables cleared in
// TearDown belong to the whole process, so left in place they would reach the loops of later
// tests.
struct KeyboardTest : X11Test {
  void TearDown() override {
    X11Test::TearDown();
    unsetenv("XCOMPOSEFILE");
    unsetenv("XMODIFIERS");
  }
  // Makes a focused window, runs the xdotool arguments, and waits until
  // `presses` key presses have arrived.
  std::vector<KeyEvent> type(std::vector<std::string> xdotool, size_t presses,
                             const std::function<void(Window&)>& prepare = nullptr) {
    // Empty until the first step runs inside the loop. The lambdas hold it by reference and are
    // called after that, so they see the finished window.
    std::shared_ptr<Window> window;
    auto pressed = [&] {
      size_t count = 0;
      // pressed is a bool, so a press adds one and a release adds nothing.
      for (auto& input : m_script.of<KeyboardInput>(window->id())) count += input.event.pressed;
      return count;
    };
    // Without --window, xdotool types into whatever has the focus, so the keys must wait until
    // this window has it.
    m_script.step([&](EventLoop&) { window = make_window({}); },
                  [&] { return window->has_focus(); });
    m_script.step(
        [&](EventLoop&) {
          // Runs ahead of the keys, so that its settings already hold for the first of them.
          if (prepare) prepare(*window);
          // An argument that is exactly WINDOW is replaced by the window's id, which is known only
          // once the loop has made the window.
          for (auto& argument : xdotool)
            if (argument == "WINDOW") argument = std::to_string(window->id());
          tool("xdotool", xdotool);
        },
        [&] { return pressed() >= presses; });
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // return.
    EXPECT_TRUE(m_script.run(*m_loop)) << m_script.failure.value_or("");
    // Keeps the window alive after the return, so a test can still look up other events by its id.
    m_window = window;
    std::vector<KeyEvent> keys;
    for (auto& input : m_script.of<KeyboardInput>(window->id())) keys.push_back(input.event);
    return keys;
  }
  static std::vector<KeyEvent> presses_of(const std::vector<KeyEvent>& keys) {
    std::vector<KeyEvent> presses;
    for (const auto& key : keys)
      if (key.pressed) presses.push_back(key);
    return presses;
  }
  void recreate_loop() {
    // The old loop must go first, since a process can have only one at a time and create() would
    // fail. If create() fails all the same, m_loop stays empty.
    m_loop.reset();
    auto loop = EventLoop::create();
    ASSERT_TRUE(loop) << loop.error().message;
    m_loop = std::move(*loop);
  }
  std::shared_ptr<Window> m_window;
};

// The field that this kind does not use keeps its default, so whole LogicalKeys can be compared;
// named() does the same for the text.
LogicalKey character(std::string text) {
  return {LogicalKey::Kind::character, {}, std::move(text)};
}
LogicalKey named(NamedKey key) {
  return {LogicalKey::Kind::named, key, {}};
}

TEST_F(KeyboardTest, KeysCarryPhysicalKeyMeaningAndText) {
  // Modifiers count as presses of their own: 1 for a, 2 for shift+b, 2 for ctrl+c, 3 for
  // ctrl+shift+d and 5 for the single keys make 13.
  auto keys = type({"key", "a", "shift+b", "ctrl+c", "ctrl+shift+d", "Escape", "F5", "space",
                    "Return", "KP_Enter"},
                   13);
  struct Expected {
    KeyCode physical;
    LogicalKey logical;
    std::optional<std::string> text;
    KeyLocation location;
  };
  // One row per press in the order of arrival, modifiers ahead of the letter they change. The two
  // Enter keys share meaning and text and differ in physical key and location.
  const Expected expected[] = {
      {KeyCode::KeyA, character("a"), "a", KeyLocation::standard},
      {KeyCode::ShiftLeft, named(NamedKey::Shift), std::nullopt, KeyLocation::left},
      {KeyCode::KeyB, character("B"), "B", KeyLocation::standard},
      {KeyCode::ControlLeft, named(NamedKey::Control), std::nullopt, KeyLocation::left},
      // Control does not turn the letter into a control character.
      {KeyCode::KeyC, character("c"), "c", KeyLocation::standard},
      {KeyCode::ControlLeft, named(NamedKey::Control), std::nullopt, KeyLocation::left},
      {KeyCode::ShiftLeft, named(NamedKey::Shift), std::nullopt, KeyLocation::left},
      {KeyCode::KeyD, character("D"), "D", KeyLocation::standard},
      {KeyCode::Escape, named(NamedKey::Escape), "\x1b", KeyLocation::standard},
      {KeyCode::F5, named(NamedKey::F5), std::nullopt, KeyLocation::standard},
      {KeyCode::Space, named(NamedKey::Space), " ", KeyLocation::standard},
      {KeyCode::Enter, named(NamedKey::Enter), "\r", KeyLocation::standard},
      {KeyCode::NumpadEnter, named(NamedKey::Enter), "\r", KeyLocation::numpad},
  };
  auto presses = presses_of(keys);
  // Stops here on a mismatch, because the loop below indexes expected by the number of presses.
  ASSERT_EQ(presses.size(), std::size(expected));
  for (size_t i = 0; i < presses.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(presses[i].physical_key, expected[i].physical);
    EXPECT_EQ(presses[i].logical_key, expected[i].logical);
    EXPECT_EQ(presses[i].text, expected[i].text);
    EXPECT_EQ(presses[i].location, expected[i].location);
    EXPECT_FALSE(presses[i].repeat);
    // Keys typed without --window come in through the server's test extension and look like real
    // ones, unlike those in KeysSentByOtherClientsAreSynthetic.
    EXPECT_FALSE(presses[i].synthetic);
  }
  for (const auto& key : keys) {
    if (!key.pressed) {
      EXPECT_EQ(key.text, std::nullopt);
    }
  }
  // Each press has exactly one release, the modifiers included: 13 presses make 26 events.
  EXPECT_EQ(keys.size(), 2 * presses.size());

  // Modifier changes arrive as their own events, in order.
  std::vector<Modifiers> changes;
  for (auto& change : m_script.of<ModifiersChanged>(m_window->id()))
    changes.push_back(change.modifiers);
  // The first flag is shift and the second control. The state with both comes from ctrl+shift+d,
  // and the empty one from letting the modifiers go.
  Modifiers shift{true, false, false, false}, control{false, true, false, false},
      both{true, true, false, false}, none{};
  EXPECT_THAT(changes, ::testing::IsSupersetOf({shift, control, both, none}));
}

TEST_F(KeyboardTest, ComposeSequencesTypeOnTheirLastKey) {
  // A table from the test data, so the result does not hang on the compose file of the system or
  // its locale.
  setenv("XCOMPOSEFILE", KIV_TEST_DATA "/Compose", 1);
  recreate_loop();
  auto presses = presses_of(type({"key", "grave", "a", "b"}, 3));
  ASSERT_EQ(presses.size(), 3u);
  EXPECT_EQ(presses[0].text, std::nullopt);  // inside the sequence
  EXPECT_EQ(presses[1].text, "\u00e0");
  // The composed character replaces the meaning of the key too, not just its text.
  EXPECT_EQ(presses[1].logical_key, character("\u00e0"));
  // The sequence is over, so the next key types normally and is not swallowed.
  EXPECT_EQ(presses[2].text, "b");
}

TEST_F(KeyboardTest, DeadKeysOfTheLayoutCompose) {
  setenv("XCOMPOSEFILE", KIV_TEST_DATA "/Compose", 1);
  // This variant has dead accent keys. The keymap is changed before the loop is recreated, so the
  // new loop starts with it.
  tool("setxkbmap", {"-layout", "us", "-variant", "intl"});
  recreate_loop();
  auto presses = presses_of(type({"key", "dead_acute", "e"}, 2));
  ASSERT_EQ(presses.size(), 2u);
  EXPECT_EQ(presses[0].logical_key.kind, LogicalKey::Kind::dead);
  // The accent is shown by the key's meaning, as a standalone acute, while the event's own text
  // stays empty because nothing has been typed yet.
  EXPECT_EQ(presses[0].logical_key.text, "\u00b4");
  EXPECT_EQ(presses[0].text, std::nullopt);
  EXPECT_EQ(presses[1].text, "\u00e9");
}

TEST_F(KeyboardTest, LayoutsChangeMeaningNotPlace) {
  tool("setxkbmap", {"-layout", "de"});
  recreate_loop();
  // German keyboards swap Y and Z and type @ with AltGr+Q.
  auto presses = presses_of(type({"key", "z", "at"}, 3));
  // Two symbols make three presses, because xdotool holds AltGr to reach the "@".
  ASSERT_EQ(presses.size(), 3u);
  // The physical key is named after its place on a US keyboard: the German Z sits where the US
  // layout has Y.
  EXPECT_EQ(presses[0].physical_key, KeyCode::KeyY);
  EXPECT_EQ(presses[0].logical_key, character("z"));
  EXPECT_EQ(presses[1].logical_key, named(NamedKey::AltGraph));
  EXPECT_EQ(presses[2].physical_key, KeyCode::KeyQ);
  EXPECT_EQ(presses[2].text, "@");
}

TEST_F(KeyboardTest, KeysSentByOtherClientsAreSynthetic) {
  // xdotool sends to a window other than the focused one with XSendEvent.
  std::shared_ptr<Window> target, focused;
  auto keys = [&] { return m_script.of<KeyboardInput>(target->id()); };
  m_script.step([&](EventLoop&) { target = make_window({}); }, [&] { return target->has_focus(); });
  // The second window takes the focus away, so the target is no longer the focused one when the
  // key is sent.
  m_script.step([&](EventLoop&) { focused = make_window({}); },
                [&] { return focused->has_focus(); });
  m_script.step(
      [&](EventLoop&) {
        // Both events of the key, press and release, are awaited, hence the count of two.
        tool("xdotool", {"key", "--window", std::to_string(target->id()), "x"});
      },
      [&] { return keys().size() == 2; });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  EXPECT_TRUE(keys()[0].event.synthetic);
  EXPECT_TRUE(keys()[0].event.pressed);
  EXPECT_EQ(keys()[0].event.text, "x");
}

TEST_F(KeyboardTest, HeldKeysRepeat) {
  // The pause happens inside xdotool while the key is down, long enough for the server's
  // auto-repeat to start.
  auto keys = type({"keydown", "a", "sleep", "0.8", "keyup", "a"}, 3);
  auto presses = presses_of(keys);
  // How many repeats fit into the pause depends on timing, so three is a lower bound.
  ASSERT_GE(presses.size(), 3u);
  EXPECT_FALSE(presses[0].repeat);
  EXPECT_TRUE(presses[1].repeat);
  EXPECT_TRUE(presses[2].repeat);
  EXPECT_EQ(presses[2].text, "a");
}

TEST_F(KeyboardTest, InputMethodCommitsArriveAsImeEvents) {
  setenv("XCOMPOSEFILE", KIV_TEST_DATA "/Compose", 1);
  // The input method built into Xlib composes by the same table.
  setenv("XMODIFIERS", "@im=none", 1);
  // XIM reads and converts text in the process's locale, which the program
  // sets at start.
  std::string previous = setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  // Comes after the locale and both variables are set, so the new loop opens its input method with
  // them.
  recreate_loop();
  std::shared_ptr<Window> window;
  auto commits = [&] {
    std::vector<std::string> texts;
    for (auto& ime : m_script.of<Ime>(window->id()))
      if (ime.kind == Ime::Kind::commit) texts.push_back(ime.text);
    return texts;
  };
  m_script.step([&](EventLoop&) { window = make_window({}); }, [&] { return window->has_focus(); });
  m_script.step(
      [&](EventLoop&) {
        // Input method events have to be allowed before the keys are typed, or the sequence would
        // not arrive as a commit.
        window->set_ime_allowed(true);
        tool("xdotool", {"key", "grave", "a"});
      },
      [&] { return !commits().empty(); });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  unsetenv("XMODIFIERS");
  // The locale belongs to the whole process, so it is put back before the checks.
  setlocale(LC_CTYPE, previous.c_str());
  // Exactly one commit: the grave on its own commits nothing.
  EXPECT_EQ(commits(), (std::vector<std::string>{"\u00e0"}));
  auto ime = m_script.of<Ime>(window->id());
  EXPECT_EQ(ime.front().kind, Ime::Kind::enabled);
}

}  // namespace
}  // namespace kiv::window::testing

namespace kiv::window::testing {
namespace {

// What an input method's pre-edit callbacks hand over (characters and a caret
// in characters) becomes pre-edit events with byte offsets.
TEST_F(KeyboardTest, PreeditEditsBecomeWholeTexts) {
  std::shared_ptr<Window> window;
  // No wait for focus: the pre-edit functions are called directly and no key is typed.
  m_script.step([&](EventLoop&) { window = make_window({}); });
  // Replaces length characters from first with text, as an input method would ask; a null text
  // only deletes.
  auto draw = [&](int first, int length, const wchar_t* text, int caret) {
    XIMText xim{};
    if (text) {
      xim.length = static_cast<unsigned short>(std::wcslen(text));
      // Tells the reader which member of the string union is set, here the wide one.
      xim.encoding_is_wchar = True;
      xim.string.wide_char = const_cast<wchar_t*>(text);
    }
    // The struct begins with the caret, unlike the lambda's parameters.
    XIMPreeditDrawCallbackStruct change{caret, first, length, text ? &xim : nullptr};
    static_cast<detail::X11Window&>(*window).preedit_draw(change);
  };
  m_script.step(
      [&](EventLoop&) {
        auto& x11 = static_cast<detail::X11Window&>(*window);
        draw(0, 0, L"\u314e", 1);  // ㅎ
        draw(0, 1, L"\ud558", 1);  // 하
        draw(1, 0, L"n", 2);       // 하n
        // Moves the caret between the two characters without touching the text, which still gives
        // an event with the whole text.
        x11.preedit_caret(1);
        draw(0, 1, nullptr, 0);  // n
        x11.preedit_done();
      },
      [&] { return m_script.count<Ime>(window->id()) == 6; });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  using Cursor = std::optional<std::pair<size_t, size_t>>;
  // Offsets count UTF-8 bytes: 하 takes three, so in 하n the caret after character 2 is at byte 4
  // and after character 1 at byte 3. Both ends are equal because a caret selects nothing, and the
  // closing event has no cursor at all.
  struct Expected {
    std::string text;
    Cursor cursor;
  } expected[] = {
      {"\u314e", Cursor{{3, 3}}},  {"\ud558", Cursor{{3, 3}}}, {"\ud558n", Cursor{{4, 4}}},
      {"\ud558n", Cursor{{3, 3}}}, {"n", Cursor{{0, 0}}},      {"", std::nullopt},
  };
  auto events = m_script.of<Ime>(window->id());
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(events[i].kind, Ime::Kind::preedit) << i;
    EXPECT_EQ(events[i].text, expected[i].text) << i;
    EXPECT_EQ(events[i].cursor, expected[i].cursor) << i;
  }
}

}  // namespace
}  // namespace kiv::window::testing
