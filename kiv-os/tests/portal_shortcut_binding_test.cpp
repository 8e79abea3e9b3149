// The capture chords bound as global shortcuts on Wayland: which chords
// qualify, that a pass binds through the shortcut service (its headless
// registrar standing in for a desktop, or the real portal frontend with a
// dbusmock backend on a private bus) and turns an activation into a tap,
// and that nothing is bound on X11.

#include "kiv-os/portal_shortcut_binding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <thread>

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

// The portal's edges fed straight to the router, at chosen instants, with
// timers that fire when the test says their deadline has come.
struct EdgeRouter {
  std::shared_ptr<CaptureKeyState> state = std::make_shared<CaptureKeyState>();
  std::vector<std::pair<keys::Instant, std::function<void()>>> timers;
  std::vector<LaunchCommand> posted;
  LaunchPoster poster = std::make_shared<const std::function<void(LaunchCommand)>>(
      [this](LaunchCommand command) { posted.push_back(command); });
  const keys::Instant t0 = std::chrono::steady_clock::now();

  EdgeRouter() {
    state->start_timer = [this](keys::Instant deadline, std::function<void()> fire) {
      timers.emplace_back(deadline, std::move(fire));
    };
    keys::CaptureSlots slots;
    slots[keys::kDictateSlot] = {"Control+Option+D"};
    rebuild_capture_keys(*state, slots, false);
    state->portal.releases_heard = true;
  }
  void edge(PortalEdgeKind kind, int at_ms, std::optional<std::uint64_t> stamp) {
    fire_until(at_ms);
    portal_shortcut_edge(state, poster, 0xC0000, 2, {kind, stamp},
                         t0 + std::chrono::milliseconds(at_ms));
  }
  void fire_until(int at_ms) {
    const keys::Instant now = t0 + std::chrono::milliseconds(at_ms);
    // A timer may start another that is due too.
    for (bool fired = true; fired;) {
      std::vector<std::pair<keys::Instant, std::function<void()>>> due;
      std::erase_if(timers, [&](auto& timer) {
        if (timer.first > now) return false;
        due.push_back(std::move(timer));
        return true;
      });
      std::stable_sort(due.begin(), due.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      for (auto& timer : due) timer.second();
      fired = !due.empty();
    }
  }
};

struct EdgeStep {
  PortalEdgeKind kind;
  int at_ms;  // when we hear it; the timers due by then fire first
  std::optional<std::uint64_t> stamp;
};

struct EdgeCase {
  const char* name;
  std::vector<EdgeStep> steps;
  int settle_ms;  // the timers due by then fire at the end
  std::vector<LaunchCommand> expected;
};

TEST(PortalShortcutEdge, ReleasesAreTimedByThePortalsTimestamps) {
  using enum PortalEdgeKind;
  constexpr LaunchCommand kToggle{LaunchKind::dictate, 3};
  constexpr LaunchCommand kStart{LaunchKind::dictate, 0};
  constexpr LaunchCommand kFinish{LaunchKind::dictate, 1};
  // Every press records at once; what it becomes keeps or ends the take.
  constexpr LaunchCommand kProvisional{LaunchKind::dictate, 4};
  constexpr LaunchCommand kDiscard{LaunchKind::dictate, 5};
  const EdgeCase cases[] = {
      {"a release 100 ms after the press toggles",
       {{pressed, 0, 5000}, {released, 100, 5100}},
       2000,
       {kProvisional, kToggle}},
      {"held 1.2 s: started by the timer, finished by the release",
       {{pressed, 0, 5000}, {released, 1200, 6200}},
       2000,
       {kProvisional, kStart, kFinish}},
      {"a release stamped 200 ms after the press, heard before the timer ran, is a hold",
       {{pressed, 0, 5000}, {released, 150, 5200}},
       2000,
       {kProvisional, kStart, kFinish}},
      {"a release stamped 100 ms after the press but heard late is still a tap",
       {{pressed, 0, 5000}, {released, 170, 5100}},
       2000,
       {kProvisional, kToggle}},
      {"the session's end finishes a hold",
       {{pressed, 0, 5000}, {session_closed, 900, std::nullopt}},
       2000,
       {kProvisional, kStart, kFinish}},
      {"the session's end before the hold delay is no tap: the press's take is dropped",
       {{pressed, 0, 5000}, {session_closed, 100, std::nullopt}},
       2000,
       {kProvisional, kDiscard}},
      {"a release that never comes ends at the hold limit, and only there",
       {{pressed, 0, 5000}},
       300'000 - 1,
       {kProvisional, kStart}},
      {"a release that never comes ends at the hold limit",
       {{pressed, 0, 5000}},
       300'000,
       {kProvisional, kStart, kFinish}},
      {"a release after the limit ended the hold changes nothing",
       {{pressed, 0, 5000}, {released, 400'000, 405'000}},
       400'000,
       {kProvisional, kStart, kFinish}},
      {"the cap follows the press still open, not an earlier one",
       {{pressed, 0, 5000}, {released, 1000, 6000}, {pressed, 2000, 7000}},
       301'000,
       {kProvisional, kStart, kFinish, kProvisional, kStart}},
      {"the cap ends the later press at its own limit",
       {{pressed, 0, 5000}, {released, 1000, 6000}, {pressed, 2000, 7000}},
       302'000,
       {kProvisional, kStart, kFinish, kProvisional, kStart, kFinish}},
      {"a release without timestamps is timed by its arrival",
       {{pressed, 0, std::nullopt}, {released, 100, std::nullopt}},
       2000,
       {kProvisional, kToggle}},
  };
  for (const EdgeCase& c : cases) {
    EdgeRouter router;
    for (const EdgeStep& step : c.steps) router.edge(step.kind, step.at_ms, step.stamp);
    router.fire_until(c.settle_ms);
    EXPECT_EQ(router.posted, c.expected) << c.name;
  }
}

TEST(PortalShortcutEdge, UntilAReleaseIsHeardAnActivationIsATap) {
  EdgeRouter router;
  router.state->portal.releases_heard = false;
  router.edge(PortalEdgeKind::pressed, 0, 5000);
  router.fire_until(1000);
  // The first release: nothing is held, but from now on presses hold.
  router.edge(PortalEdgeKind::released, 1200, 6200);
  router.edge(PortalEdgeKind::pressed, 2000, 7000);
  router.edge(PortalEdgeKind::released, 3000, 8000);
  EXPECT_EQ(router.posted, (std::vector<LaunchCommand>{{LaunchKind::dictate, 4},
                                                       {LaunchKind::dictate, 3},
                                                       {LaunchKind::dictate, 4},
                                                       {LaunchKind::dictate, 0},
                                                       {LaunchKind::dictate, 1}}));
}

// A UI thread stand-in: closures the shortcut service posts wait until the
// test runs them.
struct UiQueue {
  std::mutex mutex;
  std::condition_variable posted;
  std::vector<std::function<void()>> closures;

  oskel::UiPoster poster() {
    return std::make_shared<const std::function<void(oskel::UiWork)>>([this](oskel::UiWork work) {
      std::lock_guard lock(mutex);
      closures.push_back([run = std::move(work.run)] { run(nullptr); });
      posted.notify_all();
    });
  }
  // Waits (at most 10 s) for a closure, then runs all that came.
  void wait_and_run() { wait_and_run_for(seconds(10)); }
  void wait_and_run_for(std::chrono::milliseconds limit) {
    std::vector<std::function<void()>> due;
    {
      std::unique_lock lock(mutex);
      posted.wait_for(lock, limit, [&] { return !closures.empty(); });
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

  // A press and then a release: a hold chord toggles, as a tap does,
  // keeping the take its press began.
  ASSERT_TRUE(service.dispatch_shortcut_press(chord("ctrl+alt+v")));
  m_ui.wait_and_run();
  EXPECT_EQ(next(), (LaunchCommand{LaunchKind::voice_note, 4}));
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

// Makes the dbusmock backend emit GlobalShortcuts' Activated or
// Deactivated with the portal timestamp `stamp` (ms).
void emit_edge(dbus::BusLoop& loop, const char* signal, const std::string& session,
               const std::string& id, std::uint64_t stamp) {
  auto reply = dbus::portal_call(
      loop, kBackendName, dbus::kPortalObjectPath, "org.freedesktop.DBus.Mock", "EmitSignal",
      [&](sdbus::MethodCall& call) {
        call << std::string("org.freedesktop.impl.portal.GlobalShortcuts") << std::string(signal)
             << std::string("osta{sv}")
             << std::vector<sdbus::Variant>{
                    sdbus::Variant(sdbus::ObjectPath(session)), sdbus::Variant(id),
                    sdbus::Variant(stamp), sdbus::Variant(std::map<std::string, sdbus::Variant>{})};
      },
      seconds(10));
  ASSERT_TRUE(reply) << reply.error().text;
}

void emit_activated(dbus::BusLoop& loop, const std::string& session, const std::string& id) {
  emit_edge(loop, "Activated", session, id, 1);
}

// The backend ends the session as a compositor would: its session object
// (made here, dbusmock's CreateSession makes none) sends Closed, which the
// frontend passes on.
void close_backend_session(dbus::BusLoop& loop, const std::string& session) {
  const char* mock = "org.freedesktop.DBus.Mock";
  auto added = dbus::portal_call(
      loop, kBackendName, dbus::kPortalObjectPath, mock, "AddObject",
      [&](sdbus::MethodCall& call) {
        call << session << std::string("org.freedesktop.impl.portal.Session")
             << std::map<std::string, sdbus::Variant>{}
             << std::vector<sdbus::Struct<std::string, std::string, std::string, std::string>>{};
      },
      seconds(10));
  ASSERT_TRUE(added) << added.error().text;
  auto closed = dbus::portal_call(
      loop, kBackendName, session, mock, "EmitSignal",
      [&](sdbus::MethodCall& call) {
        call << std::string("org.freedesktop.impl.portal.Session") << std::string("Closed")
             << std::string("") << std::vector<sdbus::Variant>{};
      },
      seconds(10));
  ASSERT_TRUE(closed) << closed.error().text;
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
  EXPECT_EQ(next(), (LaunchCommand{LaunchKind::voice_note, 4}));
  EXPECT_EQ(next(), (LaunchCommand{LaunchKind::voice_note, 3}));
}

}  // namespace
}  // namespace kiv::os

namespace kiv::os {
namespace {

// The dictation chord bound through the real portal frontend, with a UI
// thread that runs what the service posts as it comes.
class PortalHold : public PortalBinding {
 protected:
  void SetUp() override {
    ASSERT_EQ(m_portal.error(), "");
    m_attached.emplace(m_service->attach(m_ui.poster(), no_waker(), false, true));
    m_ui_thread = std::jthread([this](std::stop_token stop) {
      while (!stop.stop_requested()) m_ui.wait_and_run_for(std::chrono::milliseconds(50));
    });
    keys::CaptureSlots slots;
    slots[keys::kDictateSlot] = {"Control+Option+D"};
    m_hub = hub(slots, kWatchFailed);
    bind_portal_shortcuts(*m_hub, m_service, slots);
    ASSERT_EQ(next(), kLive);
    {
      std::lock_guard lock(m_hub->portal_lock());
      ASSERT_EQ(m_hub->portal_ids().size(), 1u);
      m_id = std::to_string(m_hub->portal_ids().front());
    }
    m_loop = std::move(dbus::BusLoop::open_session().value());
    m_portal_session = bound_session(*m_loop);
  }
  void TearDown() override {
    m_ui_thread = {};
    m_hub.reset();
  }

  void edge(const char* signal, std::uint64_t stamp) {
    emit_edge(*m_loop, signal, m_portal_session, m_id, stamp);
  }
  // Waits until the router has heard the portal say releases come.
  void wait_for_releases() {
    const auto deadline = std::chrono::steady_clock::now() + seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard lock(m_hub->state()->mutex);
        if (m_hub->state()->portal.releases_heard) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FAIL() << "no release heard";
  }
  // No further command for a while.
  void expect_quiet() {
    EXPECT_EQ(m_commands->recv_for(std::chrono::milliseconds(400)).error(), RecvError::empty);
  }

  testkit::DesktopPortal m_portal{{.scheme = 0, .response = 0, .bound = true}};
  std::shared_ptr<oskel::ShortcutService> m_service = std::make_shared<oskel::ShortcutService>();
  std::optional<oskel::ShortcutAttachment> m_attached;
  std::jthread m_ui_thread;
  std::unique_ptr<KeyHub> m_hub;
  std::unique_ptr<dbus::BusLoop> m_loop;
  std::string m_id;
  std::string m_portal_session;
};

constexpr LaunchCommand kToggle{LaunchKind::dictate, 3};
constexpr LaunchCommand kStart{LaunchKind::dictate, 0};
constexpr LaunchCommand kFinish{LaunchKind::dictate, 1};
constexpr LaunchCommand kProvisional{LaunchKind::dictate, 4};

TEST_F(PortalHold, ActivationAndReleaseHoldAndTapTheChord) {
  // Before any release has come, an activation is a tap.
  edge("Activated", 1000);
  EXPECT_EQ(next(), kProvisional);
  EXPECT_EQ(next(), kToggle);
  edge("Deactivated", 1100);
  wait_for_releases();
  expect_quiet();

  // 100 ms between press and release: a tap toggles.
  edge("Activated", 5000);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  edge("Deactivated", 5100);
  EXPECT_EQ(next(), kProvisional);
  EXPECT_EQ(next(), kToggle);
  expect_quiet();

  // Held 1.2 s: the hold starts after the hold delay and ends on release,
  // within one frame of 1.2 s. The test's own lateness in sending the
  // release (the sleep's overshoot) is measured and allowed for; the time
  // the release takes through the portal to the hold's end is not.
  using std::chrono::milliseconds;
  const auto frame = std::chrono::microseconds(16'667);
  const auto pressed = std::chrono::steady_clock::now();
  edge("Activated", 10000);
  EXPECT_EQ(next(), kProvisional);
  EXPECT_EQ(next(), kStart);
  std::this_thread::sleep_until(pressed + milliseconds(1200));
  const auto late = std::chrono::steady_clock::now() - (pressed + milliseconds(1200));
  edge("Deactivated", 11200);
  EXPECT_EQ(next(), kFinish);
  const auto held = std::chrono::steady_clock::now() - pressed;
  EXPECT_GE(held, milliseconds(1200) - frame);
  EXPECT_LE(held, milliseconds(1200) + frame + late);
  const auto in_ms = [](auto d) {
    return static_cast<long long>(std::chrono::duration_cast<milliseconds>(d).count());
  };
  std::fprintf(stderr, "held %lld ms (release sent %lld ms late)\n", in_ms(held), in_ms(late));
  expect_quiet();
}

TEST_F(PortalHold, WithoutReleasesEveryActivationIsATap) {
  edge("Activated", 1000);
  EXPECT_EQ(next(), kProvisional);
  EXPECT_EQ(next(), kToggle);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  edge("Activated", 2200);
  EXPECT_EQ(next(), kProvisional);
  EXPECT_EQ(next(), kToggle);
  expect_quiet();
}

TEST_F(PortalHold, AClosedSessionEndsTheHold) {
  edge("Activated", 1000);
  EXPECT_EQ(next(), kProvisional);
  EXPECT_EQ(next(), kToggle);
  edge("Deactivated", 1100);
  wait_for_releases();
  edge("Activated", 5000);
  EXPECT_EQ(next(), kProvisional);
  EXPECT_EQ(next(), kStart);
  const auto closing = std::chrono::steady_clock::now();
  close_backend_session(*m_loop, m_portal_session);
  EXPECT_EQ(m_commands->recv_for(seconds(1)), kFinish);
  EXPECT_LT(std::chrono::steady_clock::now() - closing, seconds(1));
}

}  // namespace
}  // namespace kiv::os
