// The voice panel's own costs around a dictation. Workloads: typing the
// text into the focused window by the XTEST route, as long as the caller is
// held (the goal is at most 10 ms; the clipboard comes back later on a
// thread of its own); one level meter read of the newest samples with its
// push into the 28 bars (it must allocate nothing, and runs about 60 times a
// second beside the audio callback); and a real recording from the test
// microphone, counting the meter's reports per second (one every 80 ms);
// and a whole take from the finish (the key's release) to the text pasted
// into the focused window, less the time the speech provider spent on its
// answer: our own share, goal at most 50 ms (counter past_tail_ms: the
// share after the recorder's trailing listen). The test microphone of that
// take is clocked (`PacedMicrophone`): it delivers its samples no faster
// than a real one, so a take ends when the key is released.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "allocation_count.h"
#include "json/json.h"
#include "kiv-app/voice_panel_window.h"
#include "kiv-os/text_insertion.h"
#include "kiv-speech/providers/http_transport.h"
#include "kiv-speech/providers/provider_catalog.h"
#include "kiv-win-panels/voice_recorder.h"
#include "oskel-app/runtime_frames.h"
#include "testkit/http_server.h"
#include "testkit_alsa/alsa_test_config.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/xvfb.h"

namespace {

// A mapped, focused window that takes the pasted keys.
class FocusedWindow {
 public:
  FocusedWindow() {
    m_connection = xcb_connect(nullptr, nullptr);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    const xcb_window_t window = xcb_generate_id(m_connection);
    const std::uint32_t events = XCB_EVENT_MASK_KEY_PRESS;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                      &events);
    xcb_map_window(m_connection, window);
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
  }
  ~FocusedWindow() { xcb_disconnect(m_connection); }
  // True once a key press arrived since the last call.
  bool key_pressed() {
    bool pressed = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
      pressed = pressed || (event->response_type & 0x7F) == XCB_KEY_PRESS;
      std::free(event);
    }
    return pressed;
  }
  FocusedWindow(const FocusedWindow&) = delete;
  FocusedWindow& operator=(const FocusedWindow&) = delete;

 private:
  xcb_connection_t* m_connection = nullptr;
};

// A microphone that keeps real time: ALSA's file device reads its capture
// from a named pipe, and a thread writes the speech, then silence, into it
// at 48 kHz stereo pace. Without it the device hands out samples as fast as
// they are asked for, and every take is a whole 300-second recording. The
// device opens the pipe anew for each recording and closes it after, so the
// writer waits for each reader in turn.
class PacedMicrophone {
 public:
  static constexpr std::size_t kBytesPerSecond = 48000 * 2 * 2;

  PacedMicrophone(std::filesystem::path pipe, const std::filesystem::path& speech)
      : m_pipe(std::move(pipe)) {
    std::ifstream in(speech, std::ios::binary);
    m_speech.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    m_ready = ::mkfifo(m_pipe.c_str(), 0600) == 0 && !m_speech.empty();
    // A reader that goes away must end the write, not the process.
    std::signal(SIGPIPE, SIG_IGN);
    if (m_ready) m_writer = std::thread([this] { write_loop(); });
  }
  ~PacedMicrophone() {
    m_stop = true;
    // A writer waiting for its next reader is let go by one that reads nothing.
    const int unblock = ::open(m_pipe.c_str(), O_RDONLY | O_NONBLOCK);
    if (m_writer.joinable()) m_writer.join();
    if (unblock >= 0) ::close(unblock);
  }
  PacedMicrophone(const PacedMicrophone&) = delete;
  PacedMicrophone& operator=(const PacedMicrophone&) = delete;

  bool ready() const { return m_ready; }
  const std::filesystem::path& pipe() const { return m_pipe; }
  std::chrono::milliseconds speech_length() const {
    return std::chrono::milliseconds(m_speech.size() * 1000 / kBytesPerSecond);
  }

 private:
  void write_loop() {
    while (!m_stop) {
      const int fd = ::open(m_pipe.c_str(), O_WRONLY);
      if (fd < 0) return;
      feed(fd);
      ::close(fd);
    }
  }

  // 10 ms slices on a fixed schedule, until the reader closes its end.
  void feed(int fd) {
    constexpr std::size_t kSlice = kBytesPerSecond / 100;
    const std::vector<char> silence(kSlice, 0);
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; !m_stop; at += kSlice) {
      const char* bytes = at < m_speech.size() ? m_speech.data() + at : silence.data();
      const std::size_t length =
          at < m_speech.size() ? std::min(kSlice, m_speech.size() - at) : kSlice;
      if (::write(fd, bytes, length) != static_cast<ssize_t>(length)) return;
      std::this_thread::sleep_until(
          start + std::chrono::microseconds((at + kSlice) * 1000000 / kBytesPerSecond));
    }
  }

  std::filesystem::path m_pipe;
  std::vector<char> m_speech;
  bool m_ready = false;
  std::atomic<bool> m_stop{false};
  std::thread m_writer;
};

// One X server for the program: the clipboard's connection lives as long
// as the process, as it does in Kiv.
bool shared_x_server() {
  static const auto server = kiv::testkit::XvfbServer::start();
  return server.has_value();
}

void BM_XtestInsertionHoldsTheCaller(benchmark::State& state) {
  kiv::testkit::ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  kiv::testkit::ScopedEnv session("XDG_SESSION_TYPE", "x11");
  if (!shared_x_server()) {
    state.SkipWithError("no X server");
    return;
  }
  FocusedWindow window;
  for (auto _ : state) {
    auto outcome = kiv::os::spawn_text_insertion("buy milk and eggs tomorrow", true);
    if (!outcome || *outcome != kiv::os::InsertOutcome::Pasted) {
      state.SkipWithError("the text was not pasted");
      break;
    }
  }
}
BENCHMARK(BM_XtestInsertionHoldsTheCaller)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_MeterRead(benchmark::State& state) {
  std::vector<float> samples(4096);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<float>((i * 37) % 200) / 100.0f - 1.0f;
  kiv::panels::LevelMeter meter;
  std::uint64_t reads = 0;
  const std::uint64_t before = kiv::bench::allocation_count();
  for (auto _ : state) {
    const std::span<const float> newest(samples.data() + samples.size() - kiv::panels::kMeterWindow,
                                        kiv::panels::kMeterWindow);
    benchmark::DoNotOptimize(meter.push(kiv::panels::meter_level(newest), kiv::panels::kMeterTick));
    ++reads;
  }
  state.counters["allocations_per_read"] =
      double(kiv::bench::allocation_count() - before) / double(reads);
}
BENCHMARK(BM_MeterRead);

void BM_MeterReportsFromTheMicrophone(benchmark::State& state) {
  kiv::testkit::TempFolder folder;
  auto speech = kiv::testkit::make_speech_raw(folder.path(), "speech", "buy milk and eggs");
  if (!speech) {
    state.SkipWithError(speech.error().message.c_str());
    return;
  }
  kiv::testkit::AlsaTestConfig alsa(
      folder.path(), {{"default", "Test Microphone", kiv::testkit::TestPcm::Kind::file, *speech}});
  auto recorder = kiv::panels::speech_voice_recorder(kiv::audio::alsa_audio_input());
  double per_second = 0;
  for (auto _ : state) {
    std::atomic<int> reports{0};
    auto recording = recorder->start_recording(
        [&reports](std::span<const float>) { reports.fetch_add(1); }, [] {});
    if (!recording) {
      state.SkipWithError("the microphone did not start");
      return;
    }
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int counted = reports.load();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    (*recording)->stop();
    per_second = counted / seconds;
  }
  state.counters["reports_per_second"] = per_second;
  // A report goes out once 80 ms of reads have gathered: every fifth read.
  state.counters["reads_per_second"] = per_second * 5;
}
BENCHMARK(BM_MeterReportsFromTheMicrophone)->Unit(benchmark::kSecond)->Iterations(1);

void BM_OwnShareFromReleaseToText(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  kiv::testkit::ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  kiv::testkit::ScopedEnv session("XDG_SESSION_TYPE", "x11");
  kiv::testkit::TempFolder folder;
  auto speech = kiv::testkit::make_speech_raw(folder.path(), "speech", "buy milk and eggs");
  if (!shared_x_server() || !speech) {
    state.SkipWithError("no X server or no speech");
    return;
  }
  PacedMicrophone microphone(folder.path() / "microphone.pipe", *speech);
  if (!microphone.ready()) {
    state.SkipWithError("no paced microphone");
    return;
  }
  kiv::testkit::AlsaTestConfig alsa(
      folder.path(),
      {{"default", "Test Microphone", kiv::testkit::TestPcm::Kind::file, microphone.pipe()}});
  std::atomic<std::int64_t> provider_ns{0};
  kiv::testkit::HttpServer provider([&](const kiv::testkit::RecordedRequest&) {
    // The request has arrived whole; answering is the provider's share.
    const auto start = Clock::now();
    kiv::testkit::ScriptedReply reply{200,
                                      {{"Content-Type", "application/json"}},
                                      kiv::json::dump_json(kiv::json::Json{{"text", "buy milk"}})};
    provider_ns +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    return reply;
  });
  std::string origin = provider.url("/");
  origin.pop_back();
  kiv::speech::ProviderHosts hosts;
  for (const auto& [id, host] : kiv::speech::default_provider_hosts()) hosts[id] = origin;
  kiv::app::VoiceServices services = kiv::app::voice_services(std::nullopt);
  kiv::speech::SpeechBackends backends;
  backends.transport = kiv::speech::new_http_transport();
  backends.providers = std::make_shared<const std::vector<kiv::speech::ProviderInfo>>(
      kiv::speech::build_provider_catalog(hosts));
  backends.load_credentials = [](std::string_view) -> std::optional<kiv::speech::Credentials> {
    kiv::speech::Credentials list;
    list.push_back({"apiKey", kiv::SecretString(std::string("sk-bench"))});
    return list;
  };
  backends.environment_languages = std::vector<std::string>{"en-US"};
  services.speech = kiv::app::voice_speech(std::nullopt, backends);
  kiv::core::Settings settings;
  settings.transcribe_provider = "openai";
  settings.clean_transcripts = false;
  auto model = std::make_shared<kiv::ui::AppModel>(kiv::ui::AppModelFields{settings, {}, 0, 0, 0});
  kiv::app::VoicePanelSlot voice = kiv::app::voice_panel_slot(
      kiv::app::HostSender{model, std::make_shared<oskel::WindowAppHandle>()}, std::move(services));
  auto frames = voice.slot.spec.make_frames();
  auto& panel =
      *dynamic_cast<oskel::RuntimeFrames<kiv::app::VoiceWindowState>&>(*frames).state().panel;
  FocusedWindow window;
  const auto pump_until = [&](const std::function<bool()>& done) {
    const auto guard = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < guard) {
      if (done()) return true;
      for (auto& closure : voice.slot.spec.app->take_closures()) {
        oskel::WindowRequests requests;
        closure(*frames, requests);
      }
      std::this_thread::yield();
    }
    return false;
  };
  // A take released in silence listens on for a trailing word until the
  // first 20 ms tick at or after 200 ms: the microphone's time, not ours.
  constexpr auto kTrailingListen = std::chrono::milliseconds(200);
  Clock::duration past_tail{};
  for (auto _ : state) {
    kiv::app::post_voice_start(*voice.link, kiv::panels::VoiceMode::Dictate);
    if (!pump_until([&] { return panel.phase() == kiv::panels::VoicePhase::Recording; })) {
      state.SkipWithError("the recording did not start");
      return;
    }
    // The key is held while the speech plays, as a person holds it.
    std::this_thread::sleep_for(microphone.speech_length());
    provider_ns = 0;
    window.key_pressed();
    const auto released = Clock::now();
    kiv::app::post_voice_finish(*voice.link);
    if (!pump_until([&] { return window.key_pressed(); })) {
      state.SkipWithError(("nothing was pasted: " + panel.status()).c_str());
      return;
    }
    const auto own = Clock::now() - released - std::chrono::nanoseconds(provider_ns.load());
    state.SetIterationTime(std::chrono::duration<double>(own).count());
    past_tail += own - kTrailingListen;
    pump_until([&] { return voice.link->flags->active.load() == 0; });
  }
  state.counters["past_tail_ms"] =
      std::chrono::duration<double, std::milli>(past_tail).count() / double(state.iterations());
}
BENCHMARK(BM_OwnShareFromReleaseToText)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
