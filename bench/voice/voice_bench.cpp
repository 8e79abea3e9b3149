// The voice panel's own costs around a dictation. Workloads: typing the
// text into the focused window by the XTEST route, as long as the caller is
// held (the goal is at most 10 ms; the clipboard comes back later on a
// thread of its own); one level meter read of the newest samples with its
// push into the 28 bars (it must allocate nothing, and runs about 60 times a
// second beside the audio callback); and a real recording from the test
// microphone, counting the meter's reports per second (one every 80 ms).

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "allocation_count.h"
#include "kiv-os/text_insertion.h"
#include "kiv-win-panels/voice_recorder.h"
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
  FocusedWindow(const FocusedWindow&) = delete;
  FocusedWindow& operator=(const FocusedWindow&) = delete;

 private:
  xcb_connection_t* m_connection = nullptr;
};

void BM_XtestInsertionHoldsTheCaller(benchmark::State& state) {
  kiv::testkit::ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  kiv::testkit::ScopedEnv session("XDG_SESSION_TYPE", "x11");
  auto server = kiv::testkit::XvfbServer::start();
  if (!server) {
    state.SkipWithError(server.error().message.c_str());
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

}  // namespace
