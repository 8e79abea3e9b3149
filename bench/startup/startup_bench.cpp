// Start-up and the main window's frame. Workloads: the main window's view
// with no notes (goal: 0.5 ms), a forwarded launch's round trip through
// the single-instance socket (goal: 20 ms), and the time from exec to the
// ready file of the first window on Xvfb with lavapipe (goal: 1 s, run
// once, reported as a counter).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "base/child_process.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/single_instance.h"
#include "kiv-shell/instance_client.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_MainWindowViewWithoutNotes(benchmark::State& bench) {
  kiv::app::AppState state;
  for (auto _ : bench) {
    oskel::Cx cx;
    benchmark::DoNotOptimize(kiv::app::main_window_view(cx, state, oskel::WindowAppearance::dark));
  }
}
BENCHMARK(BM_MainWindowViewWithoutNotes)->Unit(benchmark::kMicrosecond);

void BM_ForwardedLaunchRoundTrip(benchmark::State& bench) {
  kiv::testkit::TempFolder folder;
  auto inbox = std::make_shared<kiv::app::LaunchInbox>();
  auto guarded = kiv::app::acquire_single_instance(folder.path() / "Kiv", {}, inbox);
  if (guarded.outcome != kiv::app::InstanceOutcome::guarded) {
    bench.SkipWithError("no socket");
    return;
  }
  inbox->open([](std::vector<std::string>) {});
  const auto socket = folder.path() / "Kiv" / "kiv.sock";
  for (auto _ : bench) benchmark::DoNotOptimize(kiv::shell::forward_launch(socket, {"--voice"}));
}
BENCHMARK(BM_ForwardedLaunchRoundTrip)->Unit(benchmark::kMillisecond);

void BM_ExecToReadyFile(benchmark::State& bench) {
  const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
  if (std::filesystem::exists(lavapipe)) setenv("VK_ICD_FILENAMES", lavapipe, 1);
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  if (!server) {
    bench.SkipWithError("no Xvfb");
    return;
  }
  double seconds = 0;
  for (auto _ : bench) {
    kiv::testkit::TempFolder home;
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    const auto ready = home.path() / "ready";
    setenv("OSKEL_READY_DIR", ready.c_str(), 1);
    const auto start = Clock::now();
    auto kiv = kiv::ChildProcess::spawn({std::string(KIV_BUILD_DIR) + "/app/kiv", {}});
    if (!kiv) {
      bench.SkipWithError("kiv did not start");
      return;
    }
    while (Clock::now() - start < std::chrono::seconds(60) &&
           (!std::filesystem::exists(ready) || std::filesystem::is_empty(ready)))
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    kiv->kill();
  }
  bench.counters["exec_to_ready_s"] = seconds;
}
BENCHMARK(BM_ExecToReadyFile)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
