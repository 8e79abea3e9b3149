/*
 * Types real keys with xdotool into a private X server and checks what the key watch reports. The
 * first tests read raw events from a channel; later ones connect the watch to the router, a
 * supervisor or the whole hub and read the launch commands that come out. Events arrive
 * asynchronously, so the tests wait on channels with a time limit. The Wayland cases check that
 * the watch and the display connection are refused there, which depends on environment variables
 * set for the length of a test.
 */
#include "kiv-os/key_watch.h"

#include <gtest/gtest.h>

#include "base/channel.h"
#include "kiv-os/capture_key_router.h"
#include "kiv-os/display_session.h"
#include "kiv-os/key_hub.h"
#include "testkit_scoped_env/scoped_env.h"
#include "x11_testkit/xvfb.h"

namespace kiv::os {
namespace {

using keys::CaptureKeyEvent;
using keys::CaptureKeyKind;
using std::chrono::seconds;

constexpr auto kMods = CaptureKeyKind::modifiers_changed;

// Gives each test its own X server and an environment that doesn't look like Wayland, since the
// watch would otherwise refuse to start.
class KeyWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto server = testkit::XvfbServer::start();
    ASSERT_TRUE(server) << server.error().message;
    m_server.emplace(std::move(*server));
  }
  void TearDown() override {
    // Both values are shared by the whole process. Resetting them here keeps a test that stopped
    // halfway from muting the keys of the next one.
    synthetic_key_quiet_until_ms = 0;
    selection_capture_active = false;
  }

  // The arguments form one xdotool command chain, run in order. A failed assertion leaves only
  // this helper, so the calling test goes on.
  void xdotool(std::vector<std::string> arguments) {
    auto ran = testkit::run_x11_tool(m_server->display(), "xdotool", arguments);
    ASSERT_TRUE(ran) << ran.error().message;
  }

  // A listener that forwards key events to `keys`.
  KeyWatchListener collect() {
    // The sender moves into the listener and the receiver into m_keys, so next_key() reads from
    // the latest collect() call. Status and backend events are dropped.
    auto [sender, receiver] = make_channel<CaptureKeyEvent>();
    m_keys.emplace(std::move(receiver));
    return std::make_shared<const std::function<void(const KeyWatchEvent&)>>(
        [sender = std::move(sender)](const KeyWatchEvent& event) {
          if (const auto* key = std::get_if<CaptureKeyEvent>(&event)) sender.send(*key);
        });
  }
  // After ten seconds without an event this records a failure and returns a default event, so the
  // caller's comparison still has a value to work on.
  CaptureKeyEvent next_key() {
    auto key = m_keys->recv_for(seconds(10));
    EXPECT_TRUE(key) << "no key event came";
    return key.value_or(CaptureKeyEvent{});
  }

  testkit::ScopedEnv m_no_session_type{"XDG_SESSION_TYPE", nullptr};
  testkit::ScopedEnv m_no_wayland{"WAYLAND_DISPLAY", nullptr};
  std::optional<testkit::XvfbServer> m_server;
  std::optional<Receiver<CaptureKeyEvent>> m_keys;
};

TEST_F(KeyWatchTest, ModifiersOnlyUnlessEveryKeyIsAskedFor) {
  auto watch = start_xinput_key_watch(false, collect());
  ASSERT_TRUE(watch) << watch.error();
  // A second press of a key already down (as auto-repeat sends) reports nothing.
  xdotool({"keydown", "shift", "keydown", "shift", "keydown", "a", "keyup", "a", "keyup", "shift"});
  // The two events are neighbours: neither the repeated Shift press nor the "a" typed between them
  // was reported.
  EXPECT_EQ(next_key(), (CaptureKeyEvent{0x20002, 56, kMods}));
  EXPECT_EQ(next_key(), (CaptureKeyEvent{0, 56, kMods}));
  xdotool(
      {"keydown", "Control_L", "keydown", "Control_R", "keyup", "Control_L", "keyup", "Control_R"});
  // Flags hold one bit for Control on either side plus one for each side. Left gives 0x40001, both
  // give 0x42001, and letting go of the left leaves 0x42000, so the shared 0x40000 bit clears only
  // with the last Control key.
  EXPECT_EQ(next_key(), (CaptureKeyEvent{0x40001, 59, kMods}));
  EXPECT_EQ(next_key(), (CaptureKeyEvent{0x42001, 62, kMods}));
  EXPECT_EQ(next_key(), (CaptureKeyEvent{0x42000, 59, kMods}));
  EXPECT_EQ(next_key(), (CaptureKeyEvent{0, 62, kMods}));
}

TEST_F(KeyWatchTest, ReportsEveryKeyAndCapsLockAsAToggle) {
  auto watch = start_xinput_key_watch(true, collect());
  ASSERT_TRUE(watch) << watch.error();
  xdotool({"keydown", "ctrl", "keydown", "v", "keyup", "v", "keyup", "ctrl"});
  EXPECT_EQ(next_key(), (CaptureKeyEvent{0x40001, 59, kMods}));
  EXPECT_EQ(next_key(), (CaptureKeyEvent{0x40001, 9, CaptureKeyKind::key_down}));
  EXPECT_EQ(next_key(), (CaptureKeyEvent{0x40001, 9, CaptureKeyKind::key_up}));
  EXPECT_EQ(next_key(), (CaptureKeyEvent{0, 59, kMods}));
  // Caps Lock gives one event for each press and release together: the first sets 0x10000 and the
  // second clears it.
  xdotool({"key", "Caps_Lock", "Caps_Lock", "Num_Lock", "a"});
  EXPECT_EQ(next_key(), (CaptureKeyEvent{0x10000, 57, kMods}));
  EXPECT_EQ(next_key(), (CaptureKeyEvent{0, 57, kMods}));
  // Num Lock is never reported.
  EXPECT_EQ(next_key(), (CaptureKeyEvent{0, 0, CaptureKeyKind::key_down}));
}

TEST_F(KeyWatchTest, DropsSyntheticKeysInTheQuietTimeAndDuringASelectionCapture) {
  KeyWatch watch(collect());
  key_watch_set_report_all(watch, true);
  // The quiet time reaches a minute ahead, so "b" falls inside it; "c" is typed with the quiet
  // time over and only the selection flag set. Were either reported, it would reach next_key()
  // before the "a".
  synthetic_key_quiet_until_ms = wall_clock_ms() + 60'000;
  xdotool({"key", "b"});
  synthetic_key_quiet_until_ms = 0;
  selection_capture_active = true;
  xdotool({"key", "c"});
  selection_capture_active = false;
  xdotool({"key", "a"});
  // The first key that arrives is the last one typed.
  EXPECT_EQ(next_key(), (CaptureKeyEvent{0, 0, CaptureKeyKind::key_down}));
  key_watch_shut_down(watch);
}

TEST(KeyWatch, RefusesWaylandOncePerSeriesOfFailures) {
  // The capital letter is deliberate input: the session type is matched without regard to case.
  testkit::ScopedEnv session("XDG_SESSION_TYPE", "Wayland");
  std::vector<KeyWatchEvent> events;
  KeyWatch watch(std::make_shared<const std::function<void(const KeyWatchEvent&)>>(
      [&events](const KeyWatchEvent& event) { events.push_back(event); }));
  auto failed = start_xinput_key_watch(false, nullptr);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "Wayland doesn't let apps watch global keys; use the capture shortcut");
  ::testing::internal::CaptureStderr();
  // Two failing starts in a row must print one message and send one pair of events, the empty
  // backend followed by could_not_start.
  key_watch_ensure_started(watch);
  key_watch_ensure_started(watch);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kiv: capture could not start: Wayland doesn't let apps watch global keys; use the "
            "capture shortcut\n");
  EXPECT_EQ(events, (std::vector<KeyWatchEvent>{KeyWatchBackend{},
                                                KeyWatchStatus{KeyWatchStatus::could_not_start}}));
}

TEST(DisplaySession, WaylandByTypeOrDisplay) {
  struct Case {
    const char* type;
    const char* display;
    bool wayland;
  };
  // The second case has WAYLAND_DISPLAY set but empty and still counts as Wayland, even with an
  // x11 type. Only a variable that is not set at all, passed as nullptr, says nothing.
  for (const Case& c : {Case{"WAYLAND", nullptr, true}, Case{"x11", "", true},
                        Case{"x11", nullptr, false}, Case{nullptr, nullptr, false}}) {
    testkit::ScopedEnv type("XDG_SESSION_TYPE", c.type);
    testkit::ScopedEnv display("WAYLAND_DISPLAY", c.display);
    EXPECT_EQ(is_wayland_session(), c.wayland) << (c.type ? c.type : "-");
  }
}

// A fresh connection with its screen's root, but none on a Wayland session
// (an X compatibility server answers there too) or for a screen the server
// does not have.
TEST(DisplaySession, OpensTheScreenTheDisplayNamesOnlyOutsideWayland) {
  // The private server points DISPLAY at itself; the tests after this one
  // get theirs back.
  testkit::ScopedEnv outer_display("DISPLAY", std::getenv("DISPLAY"));
  auto server = testkit::XvfbServer::start();
  ASSERT_TRUE(server) << server.error().message;
  testkit::ScopedEnv type("XDG_SESSION_TYPE", nullptr);
  {
    testkit::ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    const auto x = open_x11_display();
    ASSERT_TRUE(x);
    EXPECT_NE(x->root(), 0u);
    const std::string name = server->display();
    // Swaps or adds the screen number: both ":99" and ":99.0" would become ":99.3", since a
    // missing dot makes substr take the whole name.
    testkit::ScopedEnv missing_screen("DISPLAY", (name.substr(0, name.find('.')) + ".3").c_str());
    EXPECT_FALSE(open_x11_display());
  }
  // DISPLAY names the working server again here, so the refusal comes from this variable alone.
  testkit::ScopedEnv wayland("WAYLAND_DISPLAY", "");
  EXPECT_FALSE(open_x11_display());
}

// The road of a dictation on X11: the raw watch, the router, its 180 ms timer.
TEST_F(KeyWatchTest, HeldChordStartsAndFinishesThroughTheRouter) {
  auto state = std::make_shared<CaptureKeyState>();
  keys::CaptureSlots slots;
  slots[keys::kVoiceSlot] = {"Control+Option+V"};
  slots[keys::kCaptureSlot] = {"Shift", "Shift"};
  // The slots go into the shared state before the watch exists, so the first key already finds its
  // chords.
  rebuild_capture_keys(*state, slots, false);
  auto [sender, commands] = make_channel<std::pair<LaunchKind, int>>();
  LaunchPoster poster = std::make_shared<const std::function<void(LaunchCommand)>>(
      [sender = std::move(sender)](LaunchCommand command) {
        sender.send({command.kind, command.phase});
      });
  auto watch = std::make_shared<KeyWatch>(capture_key_listener(state, poster));
  // V is no modifier, so without this the watch would report only Control and Alt and the chord
  // could never complete.
  key_watch_set_report_all(*watch, needs_raw_keys(slots));
  KeyWatchSupervisor supervisor(watch);
  // Waiting for this status before typing keeps the keys from being sent while the watch is still
  // starting.
  EXPECT_EQ(commands.recv_for(seconds(10)),
            (std::pair<LaunchKind, int>{LaunchKind::key_status, 0}));

  // The press records at once; the timer confirms the hold 180 ms later.
  xdotool({"keydown", "ctrl", "keydown", "alt", "keydown", "v"});
  EXPECT_EQ(commands.recv_for(seconds(10)),
            (std::pair<LaunchKind, int>{LaunchKind::voice_note, 4}));
  EXPECT_EQ(commands.recv_for(seconds(10)),
            (std::pair<LaunchKind, int>{LaunchKind::voice_note, 0}));
  // Letting go of V ends the hold. The two modifier releases post nothing more, or the capture
  // command expected below would not be next.
  xdotool({"keyup", "v", "keyup", "alt", "keyup", "ctrl"});
  EXPECT_EQ(commands.recv_for(seconds(10)),
            (std::pair<LaunchKind, int>{LaunchKind::voice_note, 1}));

  // Two complete taps make one capture command, as the slot lists Shift twice.
  xdotool({"keydown", "shift", "keyup", "shift", "keydown", "shift", "keyup", "shift"});
  EXPECT_EQ(commands.recv_for(seconds(10)), (std::pair<LaunchKind, int>{LaunchKind::capture, 0}));
}

// The same road when the press turns out to be part of another shortcut:
// a key typed before the hold is confirmed discards the press's take, and
// the pending confirmation does nothing.
TEST_F(KeyWatchTest, APressJoinedByAnotherKeyIsDiscardedThroughTheRouter) {
  auto state = std::make_shared<CaptureKeyState>();
  keys::CaptureSlots slots;
  slots[keys::kVoiceSlot] = {"Control+Option+V"};
  rebuild_capture_keys(*state, slots, false);
  auto [sender, commands] = make_channel<std::pair<LaunchKind, int>>();
  LaunchPoster poster = std::make_shared<const std::function<void(LaunchCommand)>>(
      [sender = std::move(sender)](LaunchCommand command) {
        sender.send({command.kind, command.phase});
      });
  auto watch = std::make_shared<KeyWatch>(capture_key_listener(state, poster));
  key_watch_set_report_all(*watch, needs_raw_keys(slots));
  KeyWatchSupervisor supervisor(watch);
  EXPECT_EQ(commands.recv_for(seconds(10)),
            (std::pair<LaunchKind, int>{LaunchKind::key_status, 0}));

  // One xdotool call sends the whole chain, so "x" follows "v" well within the 180 ms hold delay.
  xdotool({"keydown", "ctrl", "keydown", "alt", "keydown", "v", "key", "x"});
  EXPECT_EQ(commands.recv_for(seconds(10)),
            (std::pair<LaunchKind, int>{LaunchKind::voice_note, 4}));
  EXPECT_EQ(commands.recv_for(seconds(10)),
            (std::pair<LaunchKind, int>{LaunchKind::voice_note, 5}));
  xdotool({"keyup", "v", "keyup", "alt", "keyup", "ctrl"});
  // Half a second outlasts the hold delay, so a late start would show up here, as would a finish
  // caused by the releases.
  EXPECT_EQ(commands.recv_for(std::chrono::milliseconds(500)).error(), RecvError::empty);
}

// The hub the application starts: the watch reports every key once a chord
// needs it, and a settings change takes effect at once.
TEST_F(KeyWatchTest, HubFollowsTheSettings) {
  auto [sender, commands] = make_channel<LaunchCommand>();
  LaunchPoster poster = std::make_shared<const std::function<void(LaunchCommand)>>(
      [sender = std::move(sender)](LaunchCommand command) { sender.send(command); });
  keys::CaptureSlots slots;
  slots[keys::kCaptureSlot] = {"Shift", "Shift"};
  KeyHub hub(slots, false, poster);
  EXPECT_EQ(commands.recv_for(seconds(10)), (LaunchCommand{LaunchKind::key_status, 0}));

  slots[keys::kNoteSlot] = {"Control+Option+N"};
  // The refresh posts a status of its own. Receiving it shows the new slots are in place before
  // the chord is typed.
  hub.refresh(slots, false);
  EXPECT_EQ(commands.recv_for(seconds(10)), (LaunchCommand{LaunchKind::key_status, 0}));
  xdotool({"keydown", "ctrl", "keydown", "alt", "key", "n", "keyup", "alt", "keyup", "ctrl"});
  EXPECT_EQ(commands.recv_for(seconds(10)), (LaunchCommand{LaunchKind::quick_note, 0}));

  // Escape posts nothing while no voice capture is active, so this has to be set before the key is
  // typed.
  hub.set_voice_active(true);
  xdotool({"key", "Escape"});
  EXPECT_EQ(commands.recv_for(seconds(10)), (LaunchCommand{LaunchKind::cancel_voice, 0}));
}

}  // namespace
}  // namespace kiv::os
