// The global capture keys and the screenshot behind the region window.
// Workloads: one key event through the capture-key router (it must allocate
// nothing), a hold chord's press until its start is posted (the goal is
// 180 ms ± 5 ms), and a 1920×1080 monitor from the chord to the picture in
// memory (the goal is under 250 ms, region window included).

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "allocation_count.h"
#include "kiv-os/capture_jobs.h"
#include "kiv-os/capture_key_router.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/xvfb.h"

namespace {

using namespace kiv::os;
using kiv::keys::CaptureKeyEvent;
using kiv::keys::CaptureKeyKind;

// Builds a new key state with bindings in four slots. Each benchmark iteration that presses a hold
// chord takes its own, so no key is still down from the one before.
std::shared_ptr<CaptureKeyState> default_state() {
  auto state = std::make_shared<CaptureKeyState>();
  kiv::keys::CaptureSlots slots;
  slots[kiv::keys::kCaptureSlot] = {"Shift", "Shift"};
  slots[kiv::keys::kNoteSlot] = {"Control+Option+N"};
  slots[kiv::keys::kVoiceSlot] = {"Control+Option+V"};
  slots[kiv::keys::kDictateSlot] = {"Control+Command"};
  rebuild_capture_keys(*state, slots, false);
  return state;
}

void BM_RouterKeyEvent(benchmark::State& state) {
  auto keys = default_state();
  // The poster does nothing, so the figure holds the router's own cost.
  LaunchPoster poster =
      std::make_shared<const std::function<void(LaunchCommand)>>([](LaunchCommand) {});
  const CaptureKeyEvent typed{0, 0, CaptureKeyKind::key_down};
  std::uint64_t events = 0;
  // Read after the state, poster and event exist, which keeps their allocations out of the
  // difference.
  const std::uint64_t before = kiv::bench::allocation_count();
  for (auto _ : state) {
    on_capture_key(keys, poster, typed);
    ++events;
  }
  state.counters["allocations_per_event"] =
      double(kiv::bench::allocation_count() - before) / double(events);
}
BENCHMARK(BM_RouterKeyEvent);

void BM_HoldConfirmed(benchmark::State& state) {
  for (auto _ : state) {
    auto keys = default_state();
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::chrono::steady_clock::time_point> started;
    LaunchPoster poster =
        std::make_shared<const std::function<void(LaunchCommand)>>([&](LaunchCommand command) {
          // Other commands may be posted on the way; only the voice note start ends the
          // measurement.
          if (command != LaunchCommand{LaunchKind::voice_note, 0}) return;
          std::lock_guard lock(mutex);
          started = std::chrono::steady_clock::now();
          changed.notify_all();
        });
    const auto pressed = std::chrono::steady_clock::now();
    // Called before the mutex is taken, so the poster can lock it even if it runs inside this
    // call.
    on_capture_key(keys, poster, {0xC0000, 9, CaptureKeyKind::key_down});
    std::unique_lock lock(mutex);
    // The predicate covers a start posted before the wait begins, as well as spurious wakeups.
    changed.wait(lock, [&] { return started.has_value(); });
    // Uses the time stored by the poster, so this thread's wake-up delay and the building of the
    // state are left out.
    state.SetIterationTime(std::chrono::duration<double>(*started - pressed).count());
  }
}
BENCHMARK(BM_HoldConfirmed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_MonitorPicture1080p(benchmark::State& state) {
  kiv::testkit::ScopedEnv no_type("XDG_SESSION_TYPE", nullptr);
  kiv::testkit::ScopedEnv no_wayland("WAYLAND_DISPLAY", nullptr);
  kiv::testkit::TempFolder folder;
  // Temporary files that honour TMPDIR land in the folder, which is declared first and so outlives
  // this setting.
  kiv::testkit::ScopedEnv tmpdir("TMPDIR", folder.path().c_str());
  auto server = kiv::testkit::XvfbServer::start("1920x1080x24");
  if (!server) {
    state.SkipWithError("no Xvfb");
    return;
  }
  // The server starts once, outside the loop, so its start-up is not timed. DoNotOptimize keeps
  // the unused picture from being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(take_screen_picture());
}
BENCHMARK(BM_MonitorPicture1080p)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
