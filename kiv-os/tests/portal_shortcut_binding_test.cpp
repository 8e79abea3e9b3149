// The capture chords bound as global shortcuts on Wayland: which chords
// qualify, that a pass binds through the shortcut service (its headless
// registrar standing in for a desktop, or the real portal frontend with a
// dbusmock backend on a private bus) and turns an activation into a tap,
// and that nothing is bound on X11.

#include "kiv-os/portal_shortcut_binding.h"

#include <gtest/gtest.h>

#include <condition_variable>

#include "base/channel.h"
#include "dbus/bus_loop.h"
#include "dbus/portal_request.h"
#include "oskel-platform/shortcut_service.h"
#include "testkit_desktop_portal/desktop_portal.h"
#include "testkit_scoped_env/scoped_env.h"

namespace kiv::os {
namespace {

using std::chrono::seconds;

struct ListCase {
  const char* name;
  std::vector<std::pair<keys::CaptureSlot, keys::ChordList>> slots;
  std::vector<PortalShortcutEntry> expected;
};

TEST(PortalShortcutList, TakesOneKeyedChordPerSlotInTheFixedOrder) {
  const ListCase cases[] = {
      {"a modifier double tap and a modifier chord are no keys",
       {{keys::kCaptureSlot, {"Shift", "Shift"}}, {keys::kDictateSlot, {"Control+Command"}}},
       {}},
      {"a slot with two chord texts",
       {{keys::kAnnotateSlot, {"Control+Option+N", "Control+Option+V"}}},
       {}},
      {"the note slot comes before the voice slot",
       {{keys::kVoiceSlot, {"Control+Option+V"}}, {keys::kNoteSlot, {"Control+Option+N"}}},
       {{"Control+Option+N", 45, 0xC0000}, {"Control+Option+V", 9, 0xC0000}}},
      {"a text already taken is skipped",
       {{keys::kDrawSlot, {"Control+Option+N"}},
        {keys::kNoteSlot, {"Control+Option+N"}},
        {keys::kEditSlot, {"Control+Option+V"}}},
       {{"Control+Option+N", 45, 0xC0000}, {"Control+Option+V", 9, 0xC0000}}},
  };
  for (const ListCase& c : cases) {
    keys::CaptureSlots slots;
    for (const auto& [slot, chords] : c.slots) slots[slot] = chords;
    EXPECT_EQ(portal_shortcut_list(slots), c.expected) << c.name;
  }
}

// A UI thread stand-in: closures the shortcut service posts wait until the
// test runs them.
struct UiQueue {
  std::mutex mutex;
  std::condition_variable posted;
  std::vector<std::function<void()>> closures;

  oskel::UiPoster poster() {
    return std::make_shared<const std::function<void(std::function<void()>)>>(
        [this](std::function<void()> closure) {
          std::lock_guard lock(mutex);
          closures.push_back(std::move(closure));
          posted.notify_all();
        });
  }
  // Waits (at most 10 s) for a closure, then runs all that came.
  void wait_and_run() {
    std::vector<std::function<void()>> due;
    {
      std::unique_lock lock(mutex);
      posted.wait_for(lock, seconds(10), [&] { return !closures.empty(); });
      due = std::exchange(closures, {});
    }
    for (auto& closure : due) closure();
  }
};

oskel::ShortcutWaker no_waker() {
  return std::make_shared<const std::function<void()>>([] {});
}

oskel::KeyChord chord(const char* text) {
  return oskel::parse_key_name(text).value();
}

class PortalBinding : public ::testing::Test {
 protected:
  PortalBinding() {
    auto [sender, receiver] = make_channel<LaunchCommand>();
    m_commands.emplace(std::move(receiver));
    m_poster = std::make_shared<const std::function<void(LaunchCommand)>>(
        [sender = std::move(sender)](LaunchCommand command) { sender.send(command); });
  }

  // A hub whose raw watch has reported its first status.
  std::unique_ptr<KeyHub> hub(const keys::CaptureSlots& slots, LaunchCommand watch_status) {
    auto made = std::make_unique<KeyHub>(slots, false, m_poster);
    EXPECT_EQ(next(), watch_status);
    return made;
  }
  std::expected<LaunchCommand, RecvError> next() { return m_commands->recv_for(seconds(20)); }

  testkit::ScopedEnv m_session{"XDG_SESSION_TYPE", "wayland"};
  LaunchPoster m_poster;
  std::optional<Receiver<LaunchCommand>> m_commands;
  UiQueue m_ui;
};

constexpr LaunchCommand kLive{LaunchKind::key_status, 0};
constexpr LaunchCommand kWatchFailed{LaunchKind::key_status, 2};

TEST_F(PortalBinding, BoundChordsTapAndARefusedOneIsReported) {
  oskel::ShortcutService service;
  const oskel::ShortcutAttachment attached = service.attach(m_ui.poster(), no_waker(), true, false);
  keys::CaptureSlots slots;
  slots[keys::kCaptureSlot] = {"Shift+F"};
  slots[keys::kNoteSlot] = {"Control+Option+N"};
  slots[keys::kVoiceSlot] = {"Control+Option+V"};
  // Wayland refuses the raw watch before the portal pass binds anything.
  auto key_hub = hub(slots, kWatchFailed);

  ::testing::internal::CaptureStderr();
  portal_shortcuts_thread(portal_shortcut_list(slots), *key_hub, service);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kiv: the shortcut portal didn't take Shift+F: invalid accelerator: shift+f needs "
            "Ctrl, Alt or Super\n");
  EXPECT_EQ(next(), kLive);
  EXPECT_TRUE(key_hub->state()->portal_bound);
  EXPECT_EQ(key_hub->portal_ids().size(), 2u);

  // A press and then a release: a hold chord toggles, as a tap does.
  ASSERT_TRUE(service.dispatch_shortcut_press(chord("ctrl+alt+v")));
  m_ui.wait_and_run();
  EXPECT_EQ(next(), (LaunchCommand{LaunchKind::voice_note, 3}));
  ASSERT_TRUE(service.dispatch_shortcut_press(chord("ctrl+alt+n")));
  m_ui.wait_and_run();
  EXPECT_EQ(next(), (LaunchCommand{LaunchKind::quick_note, 0}));

  // While the portal carries the chords, the raw watch's failure is no news.
  const KeyWatchListener listener = capture_key_listener(key_hub->state(), m_poster);
  (*listener)(KeyWatchEvent{KeyWatchStatus{KeyWatchStatus::could_not_start}});
  (*listener)(KeyWatchEvent{KeyWatchStatus{KeyWatchStatus::running}});
  EXPECT_EQ(next(), kLive);

  // Nothing left to bind: the old ids go, and the failure is news again.
  portal_shortcuts_thread({}, *key_hub, service);
  EXPECT_FALSE(key_hub->state()->portal_bound);
  EXPECT_EQ(service.dispatch_shortcut_press(chord("ctrl+alt+n")).error().kind,
            oskel::ShortcutErrorKind::not_registered);
  (*listener)(KeyWatchEvent{KeyWatchStatus{KeyWatchStatus::could_not_start}});
  EXPECT_EQ(next(), kWatchFailed);
}

// Two settings changes in a row: the second pass waits for the first and
// unbinds what it bound, so the same chords bind again without a refusal.
TEST_F(PortalBinding, EachPassStartsByUnbindingTheLast) {
  auto service = std::make_shared<oskel::ShortcutService>();
  const oskel::ShortcutAttachment attached =
      service->attach(m_ui.poster(), no_waker(), true, false);
  keys::CaptureSlots slots;
  slots[keys::kNoteSlot] = {"Control+Option+N"};
  slots[keys::kVoiceSlot] = {"Control+Option+V"};
  auto key_hub = hub(slots, kWatchFailed);

  ::testing::internal::CaptureStderr();
  bind_portal_shortcuts(*key_hub, service, slots);
  bind_portal_shortcuts(*key_hub, service, slots);
  EXPECT_EQ(next(), kLive);
  EXPECT_EQ(next(), kLive);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  std::vector<std::uint32_t> ids;
  {
    std::lock_guard lock(key_hub->portal_lock());
    ids = key_hub->portal_ids();
  }
  ASSERT_EQ(ids.size(), 2u);

  // The chord is bound to the last pass's callback.
  ASSERT_TRUE(service->dispatch_shortcut_press(chord("ctrl+alt+n")));
  m_ui.wait_and_run();
  EXPECT_EQ(next(), (LaunchCommand{LaunchKind::quick_note, 0}));
}

TEST_F(PortalBinding, NothingIsBoundOnX11) {
  testkit::ScopedEnv type("XDG_SESSION_TYPE", "x11");
  testkit::ScopedEnv display("WAYLAND_DISPLAY", nullptr);
  auto service = std::make_shared<oskel::ShortcutService>();
  const oskel::ShortcutAttachment attached =
      service->attach(m_ui.poster(), no_waker(), true, false);
  keys::CaptureSlots slots;
  slots[keys::kVoiceSlot] = {"Control+Option+V"};
  {
    KeyHub key_hub(slots, false, m_poster);
    bind_portal_shortcuts(key_hub, service, slots);
    EXPECT_TRUE(key_hub.portal_ids().empty());
    EXPECT_FALSE(key_hub.state()->portal_bound);
  }
  EXPECT_EQ(service->dispatch_shortcut_press(chord("ctrl+alt+v")).error().kind,
            oskel::ShortcutErrorKind::not_registered);
}

constexpr const char* kBackendName = "org.freedesktop.impl.portal.Test";

// Makes the dbusmock backend emit GlobalShortcuts' Activated.
void emit_activated(dbus::BusLoop& loop, const std::string& session, const std::string& id) {
  auto reply = dbus::portal_call(
      loop, kBackendName, dbus::kPortalObjectPath, "org.freedesktop.DBus.Mock", "EmitSignal",
      [&](sdbus::MethodCall& call) {
        call << std::string("org.freedesktop.impl.portal.GlobalShortcuts")
             << std::string("Activated") << std::string("osta{sv}")
             << std::vector<sdbus::Variant>{
                    sdbus::Variant(sdbus::ObjectPath(session)), sdbus::Variant(id),
                    sdbus::Variant(std::uint64_t(1)),
                    sdbus::Variant(std::map<std::string, sdbus::Variant>{})};
      },
      seconds(10));
  ASSERT_TRUE(reply) << reply.error().text;
}

std::string bound_session(dbus::BusLoop& loop) {
  auto reply = dbus::portal_call(
      loop, kBackendName, dbus::kPortalObjectPath, "org.freedesktop.DBus.Mock", "GetMethodCalls",
      [](sdbus::MethodCall& call) { call << std::string("BindShortcuts"); }, seconds(10));
  EXPECT_TRUE(reply);
  std::vector<sdbus::Struct<std::uint64_t, std::vector<sdbus::Variant>>> calls;
  *reply >> calls;
  EXPECT_FALSE(calls.empty());
  return calls.back().get<1>().at(1).get<sdbus::ObjectPath>();
}

// Through the desktop portal: the service's portal back end binds the
// chord, and the portal's activation reaches the router as a tap.
TEST_F(PortalBinding, APortalActivationIsATap) {
  testkit::DesktopPortal portal({.scheme = 0, .response = 0, .bound = true});
  ASSERT_EQ(portal.error(), "");
  auto service = std::make_shared<oskel::ShortcutService>();
  const oskel::ShortcutAttachment attached =
      service->attach(m_ui.poster(), no_waker(), false, true);
  keys::CaptureSlots slots;
  slots[keys::kVoiceSlot] = {"Control+Option+V"};
  auto key_hub = hub(slots, kWatchFailed);
  bind_portal_shortcuts(*key_hub, service, slots);
  EXPECT_EQ(next(), kLive);
  EXPECT_TRUE(service->backend_running());
  std::uint32_t id = 0;
  {
    std::lock_guard lock(key_hub->portal_lock());
    ASSERT_EQ(key_hub->portal_ids().size(), 1u);
    id = key_hub->portal_ids().front();
  }

  auto loop = dbus::BusLoop::open_session();
  ASSERT_TRUE(loop);
  emit_activated(**loop, bound_session(**loop), std::to_string(id));
  m_ui.wait_and_run();
  EXPECT_EQ(next(), (LaunchCommand{LaunchKind::voice_note, 3}));
}

}  // namespace
}  // namespace kiv::os
