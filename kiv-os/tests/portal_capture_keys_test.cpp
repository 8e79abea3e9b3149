/*
 * Checks how capture chords are registered through the desktop portal's global shortcuts and how
 * its signals become launch commands. A mocked portal backend records the bind call; the tests
 * read the session handle from that record and use it to emit Activated and Deactivated as the
 * desktop would. The remaining tests cover which chords can be registered at all and that nothing
 * happens outside Wayland.
 */
#include "kiv-os/portal_capture_keys.h"

#include <gtest/gtest.h>

#include "base/channel.h"
#include "dbus/bus_loop.h"
#include "dbus/portal_request.h"
#include "testkit_desktop_portal/desktop_portal.h"
#include "testkit_scoped_env/scoped_env.h"

namespace kiv::os {
namespace {

using std::chrono::seconds;
using Posted = std::pair<LaunchKind, int>;

TEST(PortalCaptureKeys, OnlySingleKeyedChordsEachOnce) {
  // Two-step sequences and the modifier-only chord are left out, and the chord shared by two slots
  // is listed once. The flags 0xC0000 are 0x40000 for Control and 0x80000 for Option, without the
  // bits that tell left from right.
  keys::CaptureSlots slots;
  slots[keys::kCaptureSlot] = {"Shift", "Shift"};
  slots[keys::kNoteSlot] = {"Control+Option+N"};
  slots[keys::kDrawSlot] = {"Control+Option+N"};
  slots[keys::kAnnotateSlot] = {"Control+Option+A", "Control+Option+B"};
  slots[keys::kVoiceSlot] = {"Control+Option+V"};
  slots[keys::kDictateSlot] = {"Control+Command"};
  EXPECT_EQ(portal_shortcut_list(slots),
            (std::vector<PortalShortcutEntry>{{"Control+Option+N", 45, 0xC0000},
                                              {"Control+Option+V", 9, 0xC0000}}));
}

constexpr const char* kBackendName = "org.freedesktop.impl.portal.Test";

// Makes the dbusmock backend emit one of GlobalShortcuts' signals.
void emit(dbus::BusLoop& loop, const char* signal, const std::string& session,
          const std::string& id) {
  auto reply = dbus::portal_call(
      loop, kBackendName, dbus::kPortalObjectPath, "org.freedesktop.DBus.Mock", "EmitSignal",
      [&](sdbus::MethodCall& call) {
        // EmitSignal takes the interface, the signal name, the signature and the arguments as
        // variants. The four variants must match "osta{sv}" in order: session path, shortcut id,
        // 64-bit timestamp and an empty options map.
        call << std::string("org.freedesktop.impl.portal.GlobalShortcuts") << std::string(signal)
             << std::string("osta{sv}")
             << std::vector<sdbus::Variant>{
                    sdbus::Variant(sdbus::ObjectPath(session)), sdbus::Variant(id),
                    sdbus::Variant(std::uint64_t(1)),
                    sdbus::Variant(std::map<std::string, sdbus::Variant>{})};
      },
      seconds(10));
  ASSERT_TRUE(reply) << reply.error().text;
}

// Reads the session handle from the second argument of the latest recorded BindShortcuts call. It
// needs that call to have been made, so the test below first waits for the key status.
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

// Activated is a tap until the portal has shown it reports releases; from
// then on holding the chord holds the voice capture.
TEST(PortalCaptureKeys, ActivationsTapUntilReleasesAreSeenThenHold) {
  testkit::DesktopPortal portal({.scheme = 0, .response = 0, .bound = true});
  ASSERT_EQ(portal.error(), "");
  testkit::ScopedEnv session("XDG_SESSION_TYPE", "wayland");
  auto state = std::make_shared<CaptureKeyState>();
  keys::CaptureSlots slots;
  slots[keys::kVoiceSlot] = {"Control+Option+V"};
  rebuild_capture_keys(*state, slots, false);
  auto [sender, commands] = make_channel<Posted>();
  LaunchPoster poster = std::make_shared<const std::function<void(LaunchCommand)>>(
      [sender = std::move(sender)](LaunchCommand command) {
        sender.send({command.kind, command.phase});
      });
  PortalCaptureKeys keys(state, poster);
  keys.bind_portal_shortcuts(slots);
  // The status is the sign that binding has ended, so portal_bound and the recorded call can be
  // read after it.
  EXPECT_EQ(commands.recv_for(seconds(20)), (Posted{LaunchKind::key_status, 0}));
  EXPECT_TRUE(state->portal_bound);

  auto loop = dbus::BusLoop::open_session();
  ASSERT_TRUE(loop);
  const std::string handle = bound_session(**loop);
  emit(**loop, "Activated", handle, "1");
  // Phase 3 is the toggle: with no release seen yet, an activation can't be treated as a hold.
  EXPECT_EQ(commands.recv_for(seconds(10)), (Posted{LaunchKind::voice_note, 3}));
  // This first release posts nothing; it only shows that releases are reported. The next command
  // received is therefore the start (0) of the second activation, and its release gives the finish
  // (1).
  emit(**loop, "Deactivated", handle, "1");
  emit(**loop, "Activated", handle, "1");
  EXPECT_EQ(commands.recv_for(seconds(10)), (Posted{LaunchKind::voice_note, 0}));
  emit(**loop, "Deactivated", handle, "1");
  EXPECT_EQ(commands.recv_for(seconds(10)), (Posted{LaunchKind::voice_note, 1}));
}

TEST(PortalCaptureKeys, DoesNothingOffWayland) {
  testkit::ScopedEnv type("XDG_SESSION_TYPE", "x11");
  testkit::ScopedEnv display("WAYLAND_DISPLAY", nullptr);
  auto state = std::make_shared<CaptureKeyState>();
  LaunchPoster poster = std::make_shared<const std::function<void(LaunchCommand)>>(
      [](LaunchCommand) { ADD_FAILURE() << "posted"; });
  keys::CaptureSlots slots;
  slots[keys::kVoiceSlot] = {"Control+Option+V"};
  {
    // The inner block destroys the object before the flag is read, so the check also covers its
    // shutdown.
    PortalCaptureKeys keys(state, poster);
    keys.bind_portal_shortcuts(slots);
  }
  EXPECT_FALSE(state->portal_bound);
}

}  // namespace
}  // namespace kiv::os
