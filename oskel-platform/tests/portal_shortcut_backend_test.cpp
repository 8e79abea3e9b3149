/*
 * Drives PortalShortcutBackend over a session bus: a test brings up a portal, starts the backend,
 * registers a chord, makes the portal side signal and checks what reached the callbacks.
 * DesktopPortal tests steer its mock backend through mock_call, while the FakeService test talks
 * with a scripted portal line by line. Activations and Edges collect the callbacks under a mutex,
 * so a test waits for a count before it compares. The portal has to be up before the backend
 * starts, and bound_session works only after a register_chord, because it reads the BindShortcuts
 * call the mock recorded.
 */
#include "oskel-platform/portal_shortcut_backend.h"

#include <gtest/gtest.h>
#include <sdbus-c++/IProxy.h>

#include <condition_variable>
#include <mutex>
#include <tuple>
#include <vector>

#include "dbus/bus_loop.h"
#include "dbus/portal_request.h"
#include "fake_service.h"
#include "testkit_desktop_portal/desktop_portal.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_secret_service/secret_service_bus.h"

namespace oskel {
namespace {

using Options = std::map<std::string, sdbus::Variant>;
// Mock calls are addressed to this bus name, so they reach the mock backend directly and not
// through the portal frontend.
constexpr const char* kBackendName = "org.freedesktop.impl.portal.Test";

// Keeps activations in arrival order. The callback captures a bare pointer to this object, so it
// has to outlive the backend; the tests declare it first, which makes the backend go first.
struct Activations {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::pair<ShortcutId, std::optional<std::string>>> seen;

  ActivationCallback callback() {
    return std::make_shared<const std::function<void(ShortcutId, std::optional<std::string>)>>(
        [this](ShortcutId id, std::optional<std::string> token) {
          // The count must change under the mutex wait_for uses, or a push between its check and
          // its sleep could go unnoticed.
          std::lock_guard lock(mutex);
          seen.emplace_back(id, std::move(token));
          changed.notify_all();
        });
  }
  // Counts what has already arrived as well, so it returns at once if n activations came before
  // the call. It has no time limit, unlike Edges::wait_for.
  void wait_for(std::size_t n) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return seen.size() >= n; });
  }
};

// Calls a method of the dbusmock backend's mock interface.
sdbus::MethodReply mock_call(kiv::dbus::BusLoop& loop, const std::string& method,
                             const std::function<void(sdbus::MethodCall&)>& write) {
  auto reply =
      kiv::dbus::portal_call(loop, kBackendName, kiv::dbus::kPortalObjectPath,
                             "org.freedesktop.DBus.Mock", method, write, std::chrono::seconds(10));
  EXPECT_TRUE(reply) << reply.error().text;
  return *reply;
}

// The session handle the frontend gave the backend's BindShortcuts.
std::string bound_session(kiv::dbus::BusLoop& loop) {
  // The mock answers with one entry per recorded BindShortcuts call: a timestamp and the list of
  // arguments.
  auto reply = mock_call(loop, "GetMethodCalls",
                         [](sdbus::MethodCall& call) { call << std::string("BindShortcuts"); });
  std::vector<sdbus::Struct<std::uint64_t, std::vector<sdbus::Variant>>> calls;
  reply >> calls;
  EXPECT_FALSE(calls.empty());
  // The last entry is the newest bind. Argument 0 is the request handle, argument 1 the session
  // handle.
  return calls.back().get<1>().at(1).get<sdbus::ObjectPath>();
}

void emit_activated(kiv::dbus::BusLoop& loop, const std::string& session, const std::string& id,
                    Options options) {
  mock_call(loop, "EmitSignal", [&](sdbus::MethodCall& call) {
    // The signature has to match the variants below in order and type: o for the session, s for
    // the shortcut id, t for the timestamp, a{sv} for the options.
    call << std::string("org.freedesktop.impl.portal.GlobalShortcuts") << std::string("Activated")
         << std::string("osta{sv}")
         << std::vector<sdbus::Variant>{sdbus::Variant(sdbus::ObjectPath(session)),
                                        sdbus::Variant(id), sdbus::Variant(std::uint64_t(1)),
                                        sdbus::Variant(options)};
  });
}

TEST(PortalShortcutBackend, BindsActivatesAndUnbinds) {
  kiv::testkit::DesktopPortal portal({.scheme = 0, .response = 0, .bound = true});
  ASSERT_EQ(portal.error(), "");
  Activations activations;
  auto backend = PortalShortcutBackend::start(activations.callback());
  ASSERT_TRUE(backend) << shortcut_error_display(backend.error());
  ASSERT_TRUE((*backend)->register_chord(7, {"ctrl+alt+d", "CTRL+ALT+d"}));

  auto loop = kiv::dbus::BusLoop::open_session();
  ASSERT_TRUE(loop);
  // register_chord has already succeeded here, so the mock's log holds the call that is read.
  const std::string session = bound_session(**loop);

  // Another peer's "activation" on the portal's path and interface is never heard.
  auto rogue = sdbus::createObject((*loop)->connection(), kiv::dbus::kPortalObjectPath);
  auto fake = rogue->createSignal("org.freedesktop.portal.GlobalShortcuts", "Activated");
  fake << sdbus::ObjectPath(session) << std::string("7") << std::uint64_t(1)
       << Options{{"activation_token", sdbus::Variant(std::string("rogue"))}};
  // Emitted ahead of the genuine signals, so if it were accepted it would take a place in the list
  // and upset the count or the entries compared below.
  rogue->emitSignal(fake);

  // The id "+7" has to arrive as 7, just like the plain "7" in the next signal.
  emit_activated(**loop, session, "+7", {{"activation_token", sdbus::Variant(std::string("tok"))}});
  // A token of the wrong type, here a number, does not cost the activation: it is still reported,
  // with nullopt as its token.
  emit_activated(**loop, session, "7", {{"activation_token", sdbus::Variant(std::uint32_t(3))}});
  activations.wait_for(2);
  {
    std::lock_guard lock(activations.mutex);
    ASSERT_EQ(activations.seen.size(), 2u);
    EXPECT_EQ(activations.seen[0], (std::pair<ShortcutId, std::optional<std::string>>{7, "tok"}));
    EXPECT_EQ(activations.seen[1],
              (std::pair<ShortcutId, std::optional<std::string>>{7, std::nullopt}));
  }

  EXPECT_TRUE((*backend)->unregister(7));
  // Unregistering twice is reported, not ignored: the first call already removed the id.
  EXPECT_EQ((*backend)->unregister(7).error().kind, ShortcutErrorKind::not_registered);
}

// Keeps signals as (id, edge, timestamp) tuples, so a whole sequence can be compared at once. It
// has to outlive the backend for the same reason as Activations.
struct Edges {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::tuple<ShortcutId, ShortcutEdge, std::optional<std::uint64_t>>> seen;

  SignalCallback callback() {
    return std::make_shared<const std::function<void(ShortcutId, ShortcutSignal)>>(
        [this](ShortcutId id, ShortcutSignal signal) {
          std::lock_guard lock(mutex);
          seen.emplace_back(id, signal.edge, signal.timestamp_ms);
          changed.notify_all();
        });
  }
  bool wait_for(std::size_t n) {
    std::unique_lock lock(mutex);
    // Gives false after 20 s, which turns a missing edge into a failed assertion instead of a
    // hang.
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return seen.size() >= n; });
  }
};

// Sends either edge for the fixed id "7" with empty options; the stamp is what the test expects to
// find again in Edges.
void emit_edge(kiv::dbus::BusLoop& loop, const std::string& session, const char* signal,
               std::uint64_t stamp) {
  mock_call(loop, "EmitSignal", [&](sdbus::MethodCall& call) {
    call << std::string("org.freedesktop.impl.portal.GlobalShortcuts") << std::string(signal)
         << std::string("osta{sv}")
         << std::vector<sdbus::Variant>{sdbus::Variant(sdbus::ObjectPath(session)),
                                        sdbus::Variant(std::string("7")), sdbus::Variant(stamp),
                                        sdbus::Variant(Options{})};
  });
}

// Presses, releases and the portal's end of the session, each with the
// portal's timestamp; a session the portal ended unbinds all the same,
// so the chord binds again.
TEST(PortalShortcutBackend, ReportsEdgesAndTheSessionsEnd) {
  kiv::testkit::DesktopPortal portal({.scheme = 0, .response = 0, .bound = true});
  ASSERT_EQ(portal.error(), "");
  Activations activations;
  Edges edges;
  // With a signal callback given, a press goes there alone: the activation list is still empty at
  // the end of the test.
  auto backend = PortalShortcutBackend::start(activations.callback(), edges.callback());
  ASSERT_TRUE(backend) << shortcut_error_display(backend.error());
  ASSERT_TRUE((*backend)->register_chord(7, {"ctrl+alt+d", "CTRL+ALT+d"}));
  auto loop = kiv::dbus::BusLoop::open_session();
  ASSERT_TRUE(loop);
  const std::string session = bound_session(**loop);

  emit_edge(**loop, session, "Activated", 1000);
  emit_edge(**loop, session, "Deactivated", 2200);
  ASSERT_TRUE(edges.wait_for(2));
  // The mock can emit only from objects it has, so the session path first gets an object with no
  // properties and no methods.
  mock_call(**loop, "AddObject", [&](sdbus::MethodCall& call) {
    call << session << std::string("org.freedesktop.impl.portal.Session") << Options{}
         << std::vector<sdbus::Struct<std::string, std::string, std::string, std::string>>{};
  });
  // Closed has to come from the session's own path. mock_call is tied to the portal's path, so the
  // call is spelled out here.
  auto closed = kiv::dbus::portal_call(
      **loop, kBackendName, session, "org.freedesktop.DBus.Mock", "EmitSignal",
      [&](sdbus::MethodCall& call) {
        call << std::string("org.freedesktop.impl.portal.Session") << std::string("Closed")
             << std::string("") << std::vector<sdbus::Variant>{};
      },
      std::chrono::seconds(10));
  ASSERT_TRUE(closed) << closed.error().text;
  ASSERT_TRUE(edges.wait_for(3));
  {
    std::lock_guard lock(edges.mutex);
    using Seen = std::tuple<ShortcutId, ShortcutEdge, std::optional<std::uint64_t>>;
    // The stamps 1000 and 2200 come back unchanged, while Closed carries no timestamp and so gives
    // nullopt.
    EXPECT_EQ(edges.seen, (std::vector<Seen>{{7, ShortcutEdge::pressed, 1000},
                                             {7, ShortcutEdge::released, 2200},
                                             {7, ShortcutEdge::session_closed, std::nullopt}}));
  }
  {
    std::lock_guard lock(activations.mutex);
    EXPECT_TRUE(activations.seen.empty());
  }
  EXPECT_TRUE((*backend)->unregister(7));
  EXPECT_TRUE((*backend)->register_chord(7, {"ctrl+alt+d", "CTRL+ALT+d"}));
}

// A session the portal ended is still asked to close, when it is unbound and
// when the backend shuts down, as every other session is.
TEST(PortalShortcutBackend, EndedSessionsAreClosedToo) {
  kiv::testkit::SecretServiceBus bus(kiv::testkit::SecretServiceBus::Keyring::none);
  ASSERT_TRUE(bus.ready()) << bus.error();
  // Set before the fake portal and the backend start, since session-bus clients look up this
  // variable when they connect.
  kiv::testkit::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
  // The script reports "bound", "ended", "closed" and "pong" as lines and takes "end", "ping" and
  // "quit", so each step can be awaited in order.
  test::FakeService portal("fake_shortcuts_portal.py", "");
  Activations activations;
  Edges edges;
  auto backend = PortalShortcutBackend::start(activations.callback(), edges.callback());
  ASSERT_TRUE(backend) << shortcut_error_display(backend.error());
  ASSERT_TRUE((*backend)->register_chord(7, {"ctrl+alt+d", "CTRL+ALT+d"}));
  const std::string bound = portal.line();
  ASSERT_TRUE(bound.starts_with("bound ")) << bound;
  // Skips the six characters of "bound " and leaves the session path.
  const std::string session = bound.substr(6);
  portal.send("end");
  ASSERT_EQ(portal.line(), "ended");
  // "ended" tells only that the portal has sent the signal. Waiting for the edge makes sure the
  // backend has handled it, so that unregister really meets an ended session.
  ASSERT_TRUE(edges.wait_for(1));
  EXPECT_TRUE((*backend)->unregister(7));
  portal.send("ping");  // a missing Close shows as "pong" rather than a hang
  ASSERT_EQ(portal.line(), "closed " + session);
  ASSERT_EQ(portal.line(), "pong");

  ASSERT_TRUE((*backend)->register_chord(7, {"ctrl+alt+d", "CTRL+ALT+d"}));
  // The same id gets the same session path again, so the path is no proof of a new session; the
  // "bound" line is.
  EXPECT_EQ(portal.line(), "bound " + session);
  portal.send("end");
  ASSERT_EQ(portal.line(), "ended");
  // The count runs over both sessions: one end from before and one from now.
  ASSERT_TRUE(edges.wait_for(2));
  // Destroys the backend while chord 7 is still registered, so here the shutdown has to send the
  // Close, not unregister.
  backend->reset();
  portal.send("quit");  // a missing Close shows as "bye" rather than a hang
  EXPECT_EQ(portal.line(), "closed " + session);
}

TEST(PortalShortcutBackend, RefusedBindsAndNoPortal) {
  {
    // The portal answers with success but binds nothing, and that counts as declined.
    kiv::testkit::DesktopPortal portal({.scheme = 0, .response = 0, .bound = false});
    ASSERT_EQ(portal.error(), "");
    Activations activations;
    auto backend = PortalShortcutBackend::start(activations.callback());
    ASSERT_TRUE(backend);
    EXPECT_EQ((*backend)->register_chord(7, {"ctrl+alt+d", "CTRL+ALT+d"}).error().kind,
              ShortcutErrorKind::permission_declined);
    // A refused bind leaves no registration behind.
    EXPECT_EQ((*backend)->unregister(7).error().kind, ShortcutErrorKind::not_registered);
  }
  // This bus has no portal, and start itself says so with unsupported instead of handing out a
  // backend whose binds would fail later.
  kiv::testkit::SecretServiceBus bus(kiv::testkit::SecretServiceBus::Keyring::none);
  kiv::testkit::ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str());
  Activations activations;
  auto none = PortalShortcutBackend::start(activations.callback());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, ShortcutErrorKind::unsupported);
}

}  // namespace
}  // namespace oskel
