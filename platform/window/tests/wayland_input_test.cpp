#include <gmock/gmock.h>

#include "wayland_script.h"

// Headless Weston has no input devices, so these tests feed a seat the
// events a compositor would send (keymap, focus, keys, pointer frames) and
// watch what the event loop delivers for a real window.

namespace kiv::window::testing {
namespace {

class WaylandInputTest : public WaylandTest {
 protected:
  void SetUp() override {
    setenv("XCOMPOSEFILE", KIV_TEST_DATA "/Compose", 1);
    setenv("LC_ALL", "en_US.UTF-8", 1);
    start();
    if (HasFatalFailure()) return;
    m_window = make_window({});
    ASSERT_TRUE(m_window);
    m_seat = &add_seat();
    auto keymap = us_keymap();
    ASSERT_TRUE(keymap) << keymap.error().message;
    m_keymap = *keymap;
    m_seat->keymap(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, keymap_fd(m_keymap.text),
                   static_cast<uint32_t>(m_keymap.text.size() + 1));
  }
  // Runs the loop once and returns the window's events of one kind.
  template <class T>
  std::vector<T> delivered() {
    // A loop runs once; the queued events live in the shared state.
    m_loop = detail::create_wayland_event_loop(m_shared, *detail::ProxyChannel::create());
    m_script = Script();
    m_script.step([](EventLoop&) {});
    EXPECT_TRUE(m_script.run(*m_loop));
    return m_script.of<T>(m_window->id());
  }
  std::vector<std::string> typed() {
    std::vector<std::string> texts;
    for (auto& input : delivered<KeyboardInput>())
      if (input.event.pressed) texts.push_back(input.event.text.value_or("-"));
    return texts;
  }

  std::shared_ptr<detail::WaylandWindow> m_window;
  detail::WaylandSeat* m_seat = nullptr;
  TestKeymap m_keymap;
};

TEST_F(WaylandInputTest, KeysFollowTheCompositorsKeymapModifiersAndFocus) {
  m_seat->key(KEY_A, true);  // no focus yet: nowhere to go
  m_seat->keyboard_enter(m_window->surface());
  m_seat->key(KEY_A, true);
  m_seat->key(KEY_A, false);
  m_seat->modifiers(m_keymap.shift_mask, 0, 0, 0);
  m_seat->key(KEY_A, true);
  m_seat->key(KEY_A, false);
  m_seat->modifiers(0, 0, 0, 0);
  auto inputs = delivered<KeyboardInput>();
  ASSERT_EQ(inputs.size(), 4u);
  EXPECT_EQ(inputs[0].event.physical_key, KeyCode::KeyA);
  EXPECT_EQ(inputs[0].event.native_code, uint32_t(KEY_A + 8));
  EXPECT_EQ(inputs[0].event.text, "a");
  EXPECT_FALSE(inputs[0].event.repeat);
  EXPECT_FALSE(inputs[1].event.pressed);
  EXPECT_EQ(inputs[1].event.text, std::nullopt);
  EXPECT_EQ(inputs[2].event.text, "A");
  EXPECT_EQ(inputs[2].event.logical_key.text, "A");
  auto modifiers = m_script.of<ModifiersChanged>(m_window->id());
  ASSERT_EQ(modifiers.size(), 3u);
  EXPECT_EQ(modifiers[0].modifiers, Modifiers{});  // on enter
  EXPECT_TRUE(modifiers[1].modifiers.shift);
  EXPECT_EQ(modifiers[2].modifiers, Modifiers{});

  m_seat->keyboard_leave();
  m_seat->key(KEY_B, true);
  EXPECT_TRUE(delivered<KeyboardInput>().empty());
}

TEST_F(WaylandInputTest, ComposeSequencesTypeOnTheirLastKey) {
  m_seat->keyboard_enter(m_window->surface());
  for (uint32_t key : {KEY_GRAVE, KEY_A, KEY_B}) {
    m_seat->key(key, true);
    m_seat->key(key, false);
  }
  EXPECT_EQ(typed(), (std::vector<std::string>{"-", "\u00e0", "b"}));
}

TEST_F(WaylandInputTest, HeldKeysRepeatAtTheCompositorsRateUntilReleased) {
  m_seat->keyboard_enter(m_window->surface());
  m_seat->repeat_info(100, 20);
  m_seat->key(KEY_LEFTSHIFT, true);  // modifiers do not repeat
  EXPECT_EQ(m_seat->next_repeat(), std::nullopt);
  m_seat->key(KEY_LEFTSHIFT, false);
  m_seat->key(KEY_X, true);
  EXPECT_NE(m_seat->next_repeat(), std::nullopt);
  auto repeats = [&] {
    size_t count = 0;
    for (auto& input : m_script.of<KeyboardInput>(m_window->id()))
      if (input.event.repeat && input.event.pressed && input.event.text == "x") ++count;
    return count;
  };
  m_script.step([](EventLoop& loop) { loop.set_control_flow(ControlFlow::wait()); },
                [&] { return repeats() >= 3; });
  ASSERT_TRUE(m_script.run(*m_loop)) << *m_script.failure;
  m_seat->key(KEY_X, false);
  EXPECT_EQ(m_seat->next_repeat(), std::nullopt);

  // Losing focus stops a repeat too; a rate of 0 turns repeat off.
  m_seat->key(KEY_X, true);
  m_seat->keyboard_leave();
  EXPECT_EQ(m_seat->next_repeat(), std::nullopt);
  m_seat->keyboard_enter(m_window->surface());
  m_seat->repeat_info(0, 20);
  m_seat->key(KEY_X, true);
  EXPECT_EQ(m_seat->next_repeat(), std::nullopt);
}

TEST_F(WaylandInputTest, PointerCrossingMotionAndButtonsInPhysicalPixels) {
  m_seat->pointer_enter(7, m_window->surface(), 10.5, 20.25);
  m_seat->pointer_button(8, 1000, BTN_LEFT, true);
  EXPECT_TRUE(m_window->drag_window().has_value() == false);  // a test seat has no wl_seat
  m_seat->pointer_button(9, 1080, BTN_LEFT, false);
  m_seat->pointer_button(10, 1200, BTN_SIDE, true);
  m_seat->pointer_button(11, 1300, BTN_TASK, true);
  m_window->preferred_scale(240);
  m_seat->pointer_motion(30, 40);
  m_seat->pointer_leave();
  m_seat->pointer_motion(1, 1);  // after leaving: nowhere to go
  auto entered = delivered<CursorEntered>();
  EXPECT_EQ(entered.size(), 1u);
  EXPECT_EQ(m_script.count<CursorLeft>(m_window->id()), 1u);
  auto moves = m_script.of<CursorMoved>(m_window->id());
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].x, 10.5);
  EXPECT_EQ(moves[0].y, 20.25);
  EXPECT_EQ(moves[1].x, 60);  // at scale 2
  EXPECT_EQ(moves[1].y, 80);
  auto buttons = m_script.of<MouseInput>(m_window->id());
  ASSERT_EQ(buttons.size(), 4u);
  EXPECT_EQ(buttons[0].button, MouseButton::left);
  EXPECT_TRUE(buttons[0].pressed);
  EXPECT_EQ(buttons[0].time_ms, 1000u);  // the compositor's time, for counting presses
  EXPECT_FALSE(buttons[1].pressed);
  EXPECT_EQ(buttons[2].button, MouseButton::back);
  EXPECT_EQ(buttons[3].button, MouseButton::other);
  EXPECT_EQ(buttons[3].number, BTN_TASK);
}

struct ScrollCase {
  const char* name;
  std::function<void(detail::WaylandSeat&)> feed;
  std::vector<MouseWheel> expected;
};

TEST_F(WaylandInputTest, ScrollFramesBecomeWheelEvents) {
  using Unit = MouseWheel::Unit;
  const ScrollCase cases[] = {
      {"a notch down in 120ths",
       [](auto& seat) {
         seat.axis_source(WL_POINTER_AXIS_SOURCE_WHEEL);
         seat.axis_value120(WL_POINTER_AXIS_VERTICAL_SCROLL, 120);
         seat.axis(WL_POINTER_AXIS_VERTICAL_SCROLL, 15);
         seat.pointer_frame();
       },
       {{Unit::lines, 0, -1, TouchPhase::moved}}},
      {"half a notch of a high-resolution wheel",
       [](auto& seat) {
         seat.axis_value120(WL_POINTER_AXIS_VERTICAL_SCROLL, -60);
         seat.pointer_frame();
       },
       {{Unit::lines, 0, 0.5, TouchPhase::moved}}},
      {"a discrete step right",
       [](auto& seat) {
         seat.axis_source(WL_POINTER_AXIS_SOURCE_WHEEL);
         seat.axis_discrete(WL_POINTER_AXIS_HORIZONTAL_SCROLL, 1);
         seat.axis(WL_POINTER_AXIS_HORIZONTAL_SCROLL, 10);
         seat.pointer_frame();
       },
       {{Unit::lines, -1, 0, TouchPhase::moved}}},
      {"a wheel that only tells units",
       [](auto& seat) {
         seat.axis_source(WL_POINTER_AXIS_SOURCE_WHEEL);
         seat.axis(WL_POINTER_AXIS_VERTICAL_SCROLL, -20);
         seat.pointer_frame();
       },
       {{Unit::lines, 0, 2, TouchPhase::moved}}},
      {"a touchpad swipe from start to stop",
       [](auto& seat) {
         for (double value : {4.5, 2.0}) {
           seat.axis_source(WL_POINTER_AXIS_SOURCE_FINGER);
           seat.axis(WL_POINTER_AXIS_VERTICAL_SCROLL, value);
           seat.pointer_frame();
         }
         seat.axis_source(WL_POINTER_AXIS_SOURCE_FINGER);
         seat.axis_stop(WL_POINTER_AXIS_VERTICAL_SCROLL);
         seat.pointer_frame();
       },
       {{Unit::pixels, 0, -4.5, TouchPhase::started},
        {Unit::pixels, 0, -2, TouchPhase::moved},
        {Unit::pixels, 0, 0, TouchPhase::ended}}},
      {"a stop without a scroll",
       [](auto& seat) {
         seat.axis_stop(WL_POINTER_AXIS_VERTICAL_SCROLL);
         seat.pointer_frame();
       },
       {}},
  };
  m_seat->pointer_enter(1, m_window->surface(), 5, 5);
  for (const auto& scroll : cases) {
    scroll.feed(*m_seat);
    auto wheels = delivered<MouseWheel>();
    ASSERT_EQ(wheels.size(), scroll.expected.size()) << scroll.name;
    for (size_t i = 0; i < wheels.size(); ++i) {
      EXPECT_EQ(wheels[i].unit, scroll.expected[i].unit) << scroll.name;
      EXPECT_EQ(wheels[i].dx, scroll.expected[i].dx) << scroll.name;
      EXPECT_EQ(wheels[i].dy, scroll.expected[i].dy) << scroll.name;
      EXPECT_EQ(wheels[i].phase, scroll.expected[i].phase) << scroll.name;
    }
  }
}

TEST_F(WaylandInputTest, InputMethodTextArrivesAtDoneWhileTheWindowAllowsIt) {
  auto& input = m_seat->text_input();
  input.enter(m_window->surface());
  input.preedit_string("ignored", 0, 0);
  input.done();  // the window has not allowed input methods yet
  m_window->set_ime_allowed(true);
  input.preedit_string("かな", 3, 3);
  input.done();
  input.preedit_string("かなじ", -1, -1);
  input.done();
  input.commit_string("仮名");
  input.done();  // no pre-edit in this batch: the pre-edit ends
  input.leave();
  auto imes = delivered<Ime>();
  using Kind = Ime::Kind;
  struct Expected {
    Kind kind;
    std::string text;
    std::optional<std::pair<size_t, size_t>> cursor;
  };
  const Expected expected[] = {
      {Kind::enabled, "", std::nullopt},
      {Kind::preedit, "かな", std::pair<size_t, size_t>{3, 3}},
      {Kind::preedit, "かなじ", std::nullopt},
      {Kind::preedit, "", std::nullopt},
      {Kind::commit, "仮名", std::nullopt},
      {Kind::disabled, "", std::nullopt},
  };
  ASSERT_EQ(imes.size(), std::size(expected));
  for (size_t i = 0; i < imes.size(); ++i) {
    EXPECT_EQ(imes[i].kind, expected[i].kind) << i;
    EXPECT_EQ(imes[i].text, expected[i].text) << i;
    EXPECT_EQ(imes[i].cursor, expected[i].cursor) << i;
  }
  // Taking the permission back mid-composition ends the pre-edit first.
  input.enter(m_window->surface());
  input.preedit_string("x", 1, 1);
  input.done();
  m_window->set_ime_allowed(false);
  imes = delivered<Ime>();
  ASSERT_EQ(imes.size(), 4u);
  EXPECT_EQ(imes[0].kind, Kind::enabled);
  EXPECT_EQ(imes[1].text, "x");
  EXPECT_EQ(imes[2].kind, Kind::preedit);
  EXPECT_EQ(imes[2].text, "");
  EXPECT_EQ(imes[3].kind, Kind::disabled);
}

TEST_F(WaylandInputTest, DraggedFileListsHoverDropAndCancel) {
  auto& drop = m_seat->drop();
  // Offers are only ever compared, never used, without a data device.
  auto* files = reinterpret_cast<wl_data_offer*>(uintptr_t{0x1000});
  auto* text = reinterpret_cast<wl_data_offer*>(uintptr_t{0x2000});
  const std::string list =
      "# dragged\r\nfile:///tmp/a%20b.png\r\nhttps://example.org/x\r\nfile:///tmp/c\r\n";
  m_window->preferred_scale(240);

  // Hover, move, drop: the list arrives while hovering.
  drop.offer_created(files);
  drop.offer_mime(files, "text/uri-list");
  drop.enter(1, m_window->surface(), 10, 20, files);
  drop.data(list);
  drop.data_complete();
  drop.motion(30, 40);
  drop.drop();
  drop.leave();
  auto hovered = delivered<FileHovered>();
  ASSERT_EQ(hovered.size(), 2u);
  EXPECT_EQ(hovered[0].path, "/tmp/a b.png");
  EXPECT_EQ(hovered[1].path, "/tmp/c");
  EXPECT_EQ(hovered[0].x, 20);
  EXPECT_EQ(hovered[0].y, 40);
  auto dropped = m_script.of<FileDropped>(m_window->id());
  ASSERT_EQ(dropped.size(), 2u);
  EXPECT_EQ(dropped[0].path, "/tmp/a b.png");
  EXPECT_EQ(dropped[1].x, 60);
  EXPECT_EQ(dropped[1].y, 80);
  EXPECT_EQ(m_script.count<FileHoverCancelled>(m_window->id()), 0u);

  // A drop before the list has arrived waits for it.
  drop.offer_created(files);
  drop.offer_mime(files, "text/uri-list");
  drop.enter(2, m_window->surface(), 1, 1, files);
  drop.drop();
  drop.leave();
  drop.data("file:///tmp/late\n");
  drop.data_complete();
  dropped = delivered<FileDropped>();
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].path, "/tmp/late");

  // Leaving cancels the hover; an offer without files is refused.
  drop.offer_created(files);
  drop.offer_mime(files, "text/uri-list");
  drop.enter(3, m_window->surface(), 1, 1, files);
  drop.data(list);
  drop.data_complete();
  drop.leave();
  drop.offer_created(text);
  drop.offer_mime(text, "text/plain");
  drop.enter(4, m_window->surface(), 1, 1, text);
  drop.data(list);
  drop.data_complete();
  drop.drop();
  EXPECT_EQ(delivered<FileHoverCancelled>().size(), 1u);
  EXPECT_EQ(m_script.count<FileHovered>(m_window->id()), 2u);
  EXPECT_EQ(m_script.count<FileDropped>(m_window->id()), 0u);
}

TEST_F(WaylandInputTest, BadKeymapKeepsThePreviousOne) {
  std::string garbage = "xkb_keymap { this is not a keymap";
  m_seat->keymap(WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, keymap_fd(garbage),
                 static_cast<uint32_t>(garbage.size() + 1));
  m_seat->keyboard_enter(m_window->surface());
  m_seat->key(KEY_Q, true);
  EXPECT_EQ(typed(), (std::vector<std::string>{"q"}));
}

}  // namespace
}  // namespace kiv::window::testing
