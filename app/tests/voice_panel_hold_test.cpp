// The dictation chord held through the desktop portal, as a Wayland session
// hears it: the real portal frontend with a dbusmock backend on a private
// bus, the main window's shortcut service and key hub wired as start-up
// wires them, and the voice panel recording from a clocked microphone and
// handing its take to a speech worker that counts what it is given.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "dbus/bus_loop.h"
#include "dbus/portal_request.h"
#include "kiv-app/app_started.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/voice_panel_window.h"
#include "kiv-core/settings.h"
#include "kiv-keys/hold_machines.h"
#include "kiv-speech/recorder.h"
#include "kiv-win-panels/voice_output.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-app/window_shortcuts.h"
#include "testkit_desktop_portal/desktop_portal.h"
#include "testkit_scoped_env/scoped_env.h"

namespace kiv::app {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr std::uint32_t kRate = 16000;
constexpr auto kFrame = std::chrono::microseconds(16'667);

void put_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// 16-bit mono PCM at 16 kHz, as long as `length`, with a quiet hum.
std::string wav_of(Clock::duration length) {
  const auto frames = static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(length).count() * kRate / 1'000'000);
  std::string wav = "RIFF";
  put_le(wav, 36 + frames * 2, 4);
  wav += "WAVEfmt ";
  put_le(wav, 16, 4);
  put_le(wav, 1, 2);
  put_le(wav, 1, 2);
  put_le(wav, kRate, 4);
  put_le(wav, kRate * 2, 4);
  put_le(wav, 2, 2);
  put_le(wav, 16, 2);
  wav += "data";
  put_le(wav, frames * 2, 4);
  for (std::uint32_t i = 0; i < frames; ++i) put_le(wav, (i % 32) < 16 ? 800 : 0xFCE0, 2);
  return wav;
}

Clock::duration wav_length(const std::string& wav) {
  if (wav.size() < 44) return {};
  const auto micros = static_cast<std::int64_t>(wav.size() - 44) / 2 * 1'000'000 / kRate;
  return std::chrono::microseconds(micros);
}

// A microphone that hears for as long as the recording runs: what it hands
// over lasts from the recording's start to its finish, by the clock.
class ClockedMicrophone : public panels::VoiceRecorder {
 public:
  bool can_record() override { return true; }
  std::expected<std::unique_ptr<panels::RecordingHandle>, panels::RecordStartFailure>
  start_recording(std::function<void(std::span<const float>)>, std::function<void()>) override {
    recording = true;
    return std::make_unique<Take>(*this);
  }
  std::atomic<bool> recording{false};

 private:
  struct Take : panels::RecordingHandle {
    explicit Take(ClockedMicrophone& microphone) : microphone(microphone) {}
    void stop() override { microphone.recording = false; }
    std::optional<std::string> finish() override {
      microphone.recording = false;
      return wav_of(Clock::now() - started);
    }
    bool device_lost() override { return false; }
    ClockedMicrophone& microphone;
    Clock::time_point started = Clock::now();
  };
};

// Speech that transcribes anything to one sentence, keeping how long each
// take it was handed lasts.
class CountingSpeech : public VoiceSpeech {
 public:
  panels::DictationResult dictate(const speech::DictationPrefs&, const std::string& samples,
                                  const std::function<void(const panels::DictationStatus&)>&,
                                  const speech::CancelToken&) override {
    std::lock_guard lock(m_lock);
    m_takes.push_back(wav_length(samples));
    panels::DictationResult result;
    result.text = "held words";
    return result;
  }
  void prepare(const speech::DictationPrefs&) override {}
  speech::DownloadProgress download_model(const speech::DictationPrefs&,
                                          speech::ProgressListener) override {
    speech::DownloadProgress ready;
    ready.kind = speech::ProgressKind::ready;
    return ready;
  }
  void cancel_model_download(const speech::DictationPrefs&) override {}
  Result<std::string> edit_text(const speech::DictationPrefs&, const std::string&,
                                const std::string& instruction,
                                const speech::CancelToken&) override {
    return instruction;
  }
  std::vector<Clock::duration> takes() {
    std::lock_guard lock(m_lock);
    return m_takes;
  }

 private:
  std::mutex m_lock;
  std::vector<Clock::duration> m_takes;
};

// Where the text goes: kept here, so no take reaches the process's
// clipboard, whose X connection later tests share.
class KeptOutput : public panels::VoiceOutput {
 public:
  panels::WindowContext active_window() override { return {}; }
  panels::VoiceInsertResult insert_text(std::string_view) override {
    ++typed;
    return panels::Inserted{};
  }
  panels::VoiceInsertResult type_text(std::string_view) override {
    ++typed;
    return panels::Inserted{};
  }
  std::atomic<int> typed{0};
  Result<std::optional<std::string>> read_selection() override { return std::nullopt; }
  void open_settings_pane(panels::SettingsPane) override {}
};

constexpr const char* kBackendName = "org.freedesktop.impl.portal.Test";

// The session the service bound `shortcut` in (one session per shortcut).
std::string bound_session(dbus::BusLoop& loop, const std::string& shortcut) {
  auto reply = dbus::portal_call(
      loop, kBackendName, dbus::kPortalObjectPath, "org.freedesktop.DBus.Mock", "GetMethodCalls",
      [](sdbus::MethodCall& call) { call << std::string("BindShortcuts"); }, seconds(10));
  EXPECT_TRUE(reply);
  if (!reply) return {};
  std::vector<sdbus::Struct<std::uint64_t, std::vector<sdbus::Variant>>> calls;
  *reply >> calls;
  using Entry = sdbus::Struct<std::string, std::map<std::string, sdbus::Variant>>;
  for (auto call = calls.rbegin(); call != calls.rend(); ++call) {
    const std::vector<sdbus::Variant>& arguments = call->get<1>();
    for (const Entry& entry : arguments.at(2).get<std::vector<Entry>>())
      if (entry.get<0>() == shortcut) return arguments.at(1).get<sdbus::ObjectPath>();
  }
  return {};
}

// The main window and the voice panel on this thread, as the program's UI
// thread runs them; the portal's signals come from the dbusmock backend.
class VoicePanelHold : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(portal.error(), "");
    VoiceServices services;
    services.recorder = microphone;
    services.speech = speech;
    services.output = output;
    voice = voice_panel_slot(HostSender{}, std::move(services));
    voice_frames = voice.slot.spec.make_frames();

    AppState app;
    app.app = main;
    app.services.emplace();
    app.services->voice_panel = voice.link;
    app.services->shortcuts = std::make_shared<oskel::ShortcutService>();
    app.services->note_panel.app = note_panel;
    // Dictation and a second chord the portal carries, the quick note's.
    keys::CaptureSlots slots;
    slots[keys::kDictateSlot] = {"Control+Option+D"};
    slots[keys::kNoteSlot] = {"Control+Option+N"};
    core::set_capture_slots(app.settings, slots);
    main_frames = oskel::make_runtime_frames<AppState>("Inter", std::move(app), &main_window_view);
    AppState& state = main_frames->state();
    oskel::WindowSpec spec;
    spec.shortcuts = state.services->shortcuts;
    spec.app = main;
    auto bound = oskel::shortcut_service_rebind(
        spec, [] {}, true);
    ASSERT_TRUE(bound);
    attached.emplace(std::move(*bound));
    refresh_capture_keys(state);
    ASSERT_TRUE(pump_until([&] { return state.services->key_hub->state()->portal_bound; }));
    {
      // Bound in the slots' order: the quick note's chord, then dictation's.
      std::lock_guard lock(state.services->key_hub->portal_lock());
      ASSERT_EQ(state.services->key_hub->portal_ids().size(), 2u);
      note_id = std::to_string(state.services->key_hub->portal_ids().front());
      id = std::to_string(state.services->key_hub->portal_ids().back());
    }
    loop = std::move(dbus::BusLoop::open_session().value());
    portal_session = bound_session(*loop, id);
    note_session = bound_session(*loop, note_id);
    ASSERT_FALSE(portal_session.empty());
    ASSERT_FALSE(note_session.empty());
  }
  void TearDown() override {
    if (main_frames && main_frames->state().services)
      main_frames->state().services->key_hub.reset();
    attached.reset();
  }

  // Runs what both windows were posted, in order, until `done` or `limit`.
  bool pump_until(const std::function<bool()>& done, Clock::duration limit = seconds(20)) {
    const auto end = Clock::now() + limit;
    while (!done() && Clock::now() < end) pump_once();
    return done();
  }
  void pump_for(Clock::duration length) {
    pump_until([] { return false; }, length);
  }
  void pump_once() {
    bool ran = false;
    for (auto& closure : main->take_closures()) {
      oskel::WindowRequests requests;
      closure(*main_frames, requests);
      ran = true;
    }
    for (auto& closure : voice.slot.spec.app->take_closures()) {
      oskel::WindowRequests requests;
      closure(*voice_frames, requests);
      ran = true;
    }
    if (!ran) std::this_thread::sleep_for(milliseconds(1));
  }

  void edge(const char* signal, std::uint64_t stamp) { edge_of(portal_session, id, signal, stamp); }
  void note_edge(const char* signal, std::uint64_t stamp) {
    edge_of(note_session, note_id, signal, stamp);
  }
  void edge_of(const std::string& session, const std::string& shortcut, const char* signal,
               std::uint64_t stamp) {
    auto reply = dbus::portal_call(
        *loop, kBackendName, dbus::kPortalObjectPath, "org.freedesktop.DBus.Mock", "EmitSignal",
        [&](sdbus::MethodCall& call) {
          call << std::string("org.freedesktop.impl.portal.GlobalShortcuts") << std::string(signal)
               << std::string("osta{sv}")
               << std::vector<sdbus::Variant>{
                      sdbus::Variant(sdbus::ObjectPath(session)), sdbus::Variant(shortcut),
                      sdbus::Variant(stamp),
                      sdbus::Variant(std::map<std::string, sdbus::Variant>{})};
        },
        seconds(10));
    ASSERT_TRUE(reply) << reply.error().text;
  }
  // The backend's session object (dbusmock's CreateSession makes none)
  // says Closed, as a compositor ending the session would.
  void close_portal_session() {
    const char* mock = "org.freedesktop.DBus.Mock";
    auto added = dbus::portal_call(
        *loop, kBackendName, dbus::kPortalObjectPath, mock, "AddObject",
        [&](sdbus::MethodCall& call) {
          call << portal_session << std::string("org.freedesktop.impl.portal.Session")
               << std::map<std::string, sdbus::Variant>{}
               << std::vector<sdbus::Struct<std::string, std::string, std::string, std::string>>{};
        },
        seconds(10));
    ASSERT_TRUE(added) << added.error().text;
    auto closed = dbus::portal_call(
        *loop, kBackendName, portal_session, mock, "EmitSignal",
        [&](sdbus::MethodCall& call) {
          call << std::string("org.freedesktop.impl.portal.Session") << std::string("Closed")
               << std::string("") << std::vector<sdbus::Variant>{};
        },
        seconds(10));
    ASSERT_TRUE(closed) << closed.error().text;
  }

  bool panel_active() const { return voice.link->flags->active.load() != 0; }
  bool releases_heard() {
    const auto& hub = main_frames->state().services->key_hub;
    std::lock_guard lock(hub->state()->mutex);
    return hub->state()->portal.releases_heard;
  }
  // A first press and release: the portal shows it sends releases. Before
  // that the press toggled a take on, which a tap then ends.
  void learn_releases() {
    edge("Activated", 1000);
    ASSERT_TRUE(pump_until([&] { return microphone->recording.load(); }));
    edge("Deactivated", 1100);
    ASSERT_TRUE(pump_until([&] { return releases_heard(); }));
    edge("Activated", 2000);
    edge("Deactivated", 2050);
    ASSERT_TRUE(pump_until([&] { return !panel_active() && speech->takes().size() == 1; }));
  }

  testkit::ScopedEnv session_type{"XDG_SESSION_TYPE", "wayland"};
  testkit::DesktopPortal portal{{.scheme = 0, .response = 0, .bound = true}};
  std::shared_ptr<ClockedMicrophone> microphone = std::make_shared<ClockedMicrophone>();
  std::shared_ptr<CountingSpeech> speech = std::make_shared<CountingSpeech>();
  std::shared_ptr<KeptOutput> output = std::make_shared<KeptOutput>();
  std::shared_ptr<oskel::WindowAppHandle> note_panel = std::make_shared<oskel::WindowAppHandle>();
  std::shared_ptr<oskel::WindowAppHandle> main = std::make_shared<oskel::WindowAppHandle>();
  VoicePanelSlot voice;
  std::unique_ptr<oskel::WindowFrames> voice_frames;
  std::unique_ptr<oskel::RuntimeFrames<AppState>> main_frames;
  std::optional<oskel::ShortcutAttachment> attached;
  std::unique_ptr<dbus::BusLoop> loop;
  std::string id;
  std::string note_id;
  std::string portal_session;
  std::string note_session;
};

long long in_ms(Clock::duration d) {
  return static_cast<long long>(std::chrono::duration_cast<milliseconds>(d).count());
}

// Within one frame of `expected`.
void expect_take(Clock::duration take, Clock::duration expected, const char* what) {
  EXPECT_GE(take, expected - kFrame) << what << ": " << in_ms(take) << " ms";
  EXPECT_LE(take, expected + kFrame) << what << ": " << in_ms(take) << " ms";
}

// Activated at t and Deactivated at t + 1.2 s: the take records from the
// press to the release, 1.2 s within one frame, and is transcribed once.
TEST_F(VoicePanelHold, AHeldChordRecordsFromThePressUntilTheReleaseAndTranscribesOnce) {
  {
    // A release that never comes ends the hold where a take ends anyway.
    const auto& hub = main_frames->state().services->key_hub;
    std::lock_guard lock(hub->state()->mutex);
    EXPECT_EQ(hub->state()->hold_limit, seconds(speech::kMaxTakeSeconds));
  }
  learn_releases();
  const auto pressed = Clock::now();
  edge("Activated", 10000);
  ASSERT_TRUE(pump_until([&] { return microphone->recording.load(); }));
  const auto recording_from = Clock::now();
  // Recording begins with the press, not when the hold is confirmed.
  EXPECT_LT(recording_from - pressed, keys::kHoldChordDelay);
  pump_until([] { return false; }, pressed + milliseconds(1200) - Clock::now());
  const auto late = Clock::now() - (pressed + milliseconds(1200));
  edge("Deactivated", 11200);
  ASSERT_TRUE(pump_until([&] { return !panel_active() && speech->takes().size() == 2; }));
  pump_for(milliseconds(300));
  const std::vector<Clock::duration> takes = speech->takes();
  ASSERT_EQ(takes.size(), 2u);  // the learning tap's take and this one
  expect_take(takes[1], milliseconds(1200), "a 1.2 s hold");
  std::fprintf(stderr,
               "press to release 1200 ms (release sent %lld ms late): recording began %lld ms "
               "after the press, take %lld ms\n",
               in_ms(late), in_ms(recording_from - pressed), in_ms(takes[1]));
  EXPECT_FALSE(microphone->recording.load());
}

// 100 ms apart: a tap, which toggles the take on; it keeps the audio from
// the press, and a second tap stops it.
TEST_F(VoicePanelHold, AShortPressAndReleaseTogglesTheTakeRecordedFromThePress) {
  learn_releases();
  const auto pressed = Clock::now();
  edge("Activated", 5000);
  pump_for(milliseconds(100));
  edge("Deactivated", 5100);
  ASSERT_TRUE(pump_until([&] { return microphone->recording.load(); }));
  pump_for(milliseconds(500));
  EXPECT_TRUE(microphone->recording.load());
  EXPECT_TRUE(panel_active());
  edge("Activated", 6000);
  pump_for(milliseconds(100));
  const auto stopped = Clock::now();
  edge("Deactivated", 6100);
  ASSERT_TRUE(pump_until([&] { return !panel_active() && speech->takes().size() == 2; }));
  EXPECT_FALSE(microphone->recording.load());
  pump_for(milliseconds(300));
  ASSERT_EQ(speech->takes().size(), 2u);
  expect_take(speech->takes()[1], stopped - pressed, "first press to second release");
}

// A portal that never sends a release: each activation toggles, and the
// take lasts from the first to the second.
TEST_F(VoicePanelHold, WithoutReleasesEachActivationTapsTheTake) {
  const auto first = Clock::now();
  edge("Activated", 1000);
  ASSERT_TRUE(pump_until([&] { return microphone->recording.load(); }));
  pump_for(milliseconds(1200));
  EXPECT_TRUE(microphone->recording.load());
  const auto second = Clock::now();
  edge("Activated", 2200);
  ASSERT_TRUE(pump_until([&] { return !panel_active() && speech->takes().size() == 1; }));
  EXPECT_FALSE(microphone->recording.load());
  pump_for(milliseconds(300));
  ASSERT_EQ(speech->takes().size(), 1u);
  expect_take(speech->takes()[0], second - first, "activation to activation");
}

TEST_F(VoicePanelHold, AClosedPortalSessionEndsTheHeldTakeWithinASecond) {
  learn_releases();
  edge("Activated", 5000);
  ASSERT_TRUE(pump_until([&] { return microphone->recording.load(); }));
  pump_for(milliseconds(300));
  const auto closing = Clock::now();
  close_portal_session();
  ASSERT_TRUE(pump_until([&] { return !microphone->recording.load(); }, seconds(1)));
  EXPECT_LT(Clock::now() - closing, seconds(1));
  ASSERT_TRUE(pump_until([&] { return !panel_active() && speech->takes().size() == 2; }));
}

// The press turns out to be part of another shortcut: the quick note's
// chord comes while dictation's is down, before the hold is confirmed. The
// take the press began is dropped: nothing transcribed or typed, the
// microphone closed, the panel hidden as before; the quick note opens.
TEST_F(VoicePanelHold, APressThatBecomesAnotherShortcutDropsItsTake) {
  learn_releases();
  const int typed_before = output->typed.load();
  (void)note_panel->take_closures();
  const auto pressed = Clock::now();
  edge("Activated", 5000);
  ASSERT_TRUE(pump_until([&] { return microphone->recording.load(); }));
  note_edge("Activated", 5020);
  const auto other = Clock::now();
  ASSERT_LT(other - pressed, keys::kHoldChordDelay);
  ASSERT_TRUE(pump_until([&] { return !microphone->recording.load() && !panel_active(); }));
  note_edge("Deactivated", 5100);
  edge("Deactivated", 5200);
  pump_for(milliseconds(600));
  EXPECT_EQ(speech->takes().size(), 1u);  // the learning tap's alone
  EXPECT_EQ(output->typed.load(), typed_before);
  EXPECT_FALSE(microphone->recording.load());
  EXPECT_FALSE(panel_active());
  EXPECT_EQ(note_panel->take_closures().size(), 1u);
  {
    const auto& hub = main_frames->state().services->key_hub;
    std::lock_guard lock(hub->state()->mutex);
    EXPECT_FALSE(hub->state()->holds[1].started);
    EXPECT_FALSE(hub->state()->voice_active);
  }
}

}  // namespace
}  // namespace kiv::app
