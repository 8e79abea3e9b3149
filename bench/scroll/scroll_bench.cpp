// Scrolling on our side of a window. Goals:
// - BM_ScrollMotionStep10k: the per-frame scroll-motion step over a tree of
//   10,000 nodes with a fling running allocates nothing (counter
//   allocations = 0);
// - BM_ScrollFrame/rows: a frame that scrolls a builder-backed virtual list
//   by a viewport, commit included, under 4 ms of CPU for 10,000 rows; the
//   100,000-row list costs at most 3 times the 1,000-row one; only the
//   rows entering the window are built (counter built = rows built per
//   frame, about 16 for a 600 pt step of 40 pt rows);
// - BM_FlingFrame: a frame of a fling inside the realised rows (no commit)
//   spends under 0.5 ms on scrolling and painting.

#include <benchmark/benchmark.h>

#include <string>

#include "allocation_count.h"
#include "oskel-runtime/frame.h"
#include "oskel-runtime/scroll_lookup.h"
#include "oskel-runtime/scroll_motion.h"
#include "oskel-runtime/wheel_routing.h"

namespace {

using namespace oskel;

size_t g_built = 0;

Element list_view(size_t rows) {
  VirtualRowSource source;
  source.count = rows;
  source.key = [](size_t i) { return "r" + std::to_string(i); };
  source.build = [](size_t) {
    ++g_built;
    return Element().height(40).fill_width().background({0.2f, 0.3f, 0.4f, 1});
  };
  source.version = 1;
  return Element().key("root").fill().child(
      Element().key("view").width(400).height(600).column().scroll().child(
          Element()
              .key("list")
              .column()
              .fill_width()
              .growth(GrowthSpec{})
              .virtual_rows(40, std::move(source))));
}

struct ListWindow {
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  explicit ListWindow(size_t rows) {
    runtime.frame.view = [rows](Cx&) { return list_view(rows); };
    runtime.tree.dirty = 1;
    frame_tick(runtime, 0, 1.0 / 60);
  }
  ViewportScroll& scroll() {
    return viewport_scroll_entry(runtime, *find_live_node_by_key(runtime, "view"));
  }
};

void BM_ScrollMotionStep10k(benchmark::State& state) {
  WindowRuntimeCore runtime = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  runtime.frame.view = [](Cx&) {
    Element view = Element().key("view").width(400).height(600).column().scroll();
    for (int i = 0; i < 9999; ++i) {
      view = std::move(view).child(Element().key("n" + std::to_string(i)).height(4));
    }
    return view;
  };
  runtime.tree.dirty = 1;
  frame_tick(runtime, 0, 1.0 / 60);
  ViewportScroll& s = viewport_scroll_entry(runtime, 0);
  uint64_t allocations = 0;
  for (auto _ : state) {
    s.y = 1000;
    s.momentum_y = 2000;
    const uint64_t before = kiv::bench::allocation_count();
    benchmark::DoNotOptimize(step_scroll_motion(runtime, 1.0f / 60));
    allocations += kiv::bench::allocation_count() - before;
  }
  state.counters["allocations"] = static_cast<double>(allocations) / state.iterations();
}
BENCHMARK(BM_ScrollMotionStep10k);

void BM_ScrollFrame(benchmark::State& state) {
  ListWindow window(static_cast<size_t>(state.range(0)));
  double offset = 0;
  size_t built = 0;
  for (auto _ : state) {
    offset = offset > 20000 ? 0 : offset + 600;
    ViewportScroll& s = window.scroll();
    s.y = offset;
    s.offset_changed = true;
    g_built = 0;
    frame_tick(window.runtime, 0, 1.0 / 60);
    built += g_built;
  }
  state.counters["built"] = static_cast<double>(built) / state.iterations();
}
BENCHMARK(BM_ScrollFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_FlingFrame(benchmark::State& state) {
  ListWindow window(10000);
  for (auto _ : state) {
    ViewportScroll& s = window.scroll();
    s.y = 200;
    s.momentum_y = 60;  // a slow fling stays inside the realised rows
    s.exact_y = false;
    frame_tick(window.runtime, 0, 1.0 / 60);
  }
}
BENCHMARK(BM_FlingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
