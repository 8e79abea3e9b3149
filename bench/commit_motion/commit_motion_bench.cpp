// Commit motion in one window (800 x 600 points at scale 1). Goals:
// - BM_HundredNodesEnter: the frame in which 100 nodes enter at once (every
//   other iteration: leave), their commit plus the paint phase, under 8 ms
//   of CPU;
// - BM_SleepAfterLastTrack: once the last track has ended the window stops
//   asking for frames within one frame (counter frames_after_end at most 1).

#include <benchmark/benchmark.h>

#include <string>

#include "oskel-runtime/commit.h"
#include "oskel-runtime/frame.h"
#include "oskel/constructors.h"

namespace {

using namespace oskel;

Element view(bool cells) {
  Element root = Element().key("root").fill().background({0.95f, 0.95f, 0.95f, 1}).row();
  if (!cells) return root;
  for (int n = 0; n < 100; ++n) {
    root = std::move(root).child(Element()
                                     .key("n" + std::to_string(n))
                                     .size(7, 40)
                                     .radius(4)
                                     .background({0.2f, 0.4f, 0.6f, 1}));
  }
  return root;
}

struct Window {
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  WindowRequests requests;
  bool cells = false;
  double clock = 0;

  Window() { commit(); }
  void commit() {
    auto build = [this](Cx&) { return view(cells); };
    run_commit(runtime, build, requests);
  }
  bool frame(double dt) {
    clock += dt;
    return paint_phase(runtime, dt);
  }
};

void BM_HundredNodesEnter(benchmark::State& state) {
  Window w;
  for (auto _ : state) {
    w.cells = !w.cells;
    w.commit();
    benchmark::DoNotOptimize(w.frame(1.0 / 120));
    state.PauseTiming();
    while (w.frame(1.0 / 30)) {
    }
    state.ResumeTiming();
  }
}
BENCHMARK(BM_HundredNodesEnter)->Unit(benchmark::kMillisecond);

void BM_SleepAfterLastTrack(benchmark::State& state) {
  double frames_after_end = 0;
  for (auto _ : state) {
    Window w;
    w.cells = true;
    w.commit();
    int after = 0;
    for (int guard = 0; guard < 10000; ++guard) {
      const bool more = w.frame(1.0 / 120);
      if (!w.runtime.motion.store.active.empty()) continue;
      if (!more) break;
      ++after;
    }
    frames_after_end = after;
  }
  state.counters["frames_after_end"] = frames_after_end;
}
BENCHMARK(BM_SleepAfterLastTrack)->Unit(benchmark::kMillisecond);

}  // namespace
