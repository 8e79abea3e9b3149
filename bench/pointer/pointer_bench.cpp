// Pointer queries over painted trees of 1,000 and 10,000 nodes: the press
// target, the local position and the hovered set at 100 points across the
// window. Goals:
// - counter allocs_per_query of BM_HitTest: 0;
// - BM_HitTest/10000 costs at most 12 times BM_HitTest/1000 (the walk is
//   linear in the hit regions and stops at the first one that takes input);
// - BM_HoverCandidates reports what one hover evaluation allocates (the
//   hovered keys it copies);
// - counter allocs_per_run of BM_HoverVisuals: 0 (a steady frame's hover and
//   press levels over every hover-filled, press-scaled node).

#include <benchmark/benchmark.h>

#include <string>

#include "allocation_count.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/hover.h"
#include "oskel-runtime/hover_fills.h"
#include "oskel-runtime/paint_build.h"
#include "oskel-runtime/pointer_routing.h"
#include "oskel/constructors.h"

namespace {

using namespace oskel;

struct State {};

// `columns` columns of 99 cells in an 800 × 600 window, plus the columns
// and the root.
Element view(int columns, bool visuals = false) {
  EventHandler press = on_state<State>([](State&, HandlerContext&, Point) {});
  Element root = Element().key("root").fill().row();
  const float width = 800.0f / static_cast<float>(columns);
  for (int c = 0; c < columns; ++c) {
    Element column = Element().key("c" + std::to_string(c)).width(width).column();
    for (int r = 0; r < 99; ++r) {
      Element cell = Element()
                         .key("n" + std::to_string(r))
                         .size(width, 6)
                         .on_press(press)
                         .on_hover_change(press);
      if (visuals) cell = std::move(cell).second_fill(Color{1, 1, 1, 0.1f}).press_scale(0.96f);
      column = std::move(column).child(std::move(cell));
    }
    root = std::move(root).child(std::move(column));
  }
  return root;
}

struct Window {
  WindowRuntime<State> rt{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), State{}};

  explicit Window(int columns, bool visuals = false) {
    bind_app_state(rt);
    WindowRequests requests;
    auto build = [columns, visuals](Cx&) { return view(columns, visuals); };
    run_commit(rt.core, build, requests);
    build_paint(rt.core);
  }
};

void BM_HitTest(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)) / 100);
  uint64_t allocations = 0, queries = 0;
  for (auto _ : state) {
    const uint64_t before = kiv::bench::allocation_count();
    for (int i = 0; i < 100; ++i) {
      const float x = 3.0f + 7.9f * static_cast<float>(i), y = 2.0f + 5.9f * static_cast<float>(i);
      if (const auto target = press_target_at(w.rt.core, x, y)) {
        benchmark::DoNotOptimize(pointer_local_position(w.rt.core, *target, x, y));
      }
    }
    allocations += kiv::bench::allocation_count() - before;
    queries += 100;
  }
  state.counters["allocs_per_query"] =
      static_cast<double>(allocations) / static_cast<double>(queries ? queries : 1);
}

void BM_HoverCandidates(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)) / 100);
  w.rt.core.pointer.pointer_position = std::array<float, 2>{400, 300};
  uint64_t allocations = 0, runs = 0;
  for (auto _ : state) {
    const uint64_t before = kiv::bench::allocation_count();
    benchmark::DoNotOptimize(hover_candidates(w.rt.core));
    allocations += kiv::bench::allocation_count() - before;
    ++runs;
  }
  state.counters["allocs_per_run"] =
      static_cast<double>(allocations) / static_cast<double>(runs ? runs : 1);
}

void BM_HoverVisuals(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)) / 100, true);
  // A press held on one cell: it shrinks, it and its column show hover.
  pointer_press(w.rt.core, 400, 300);
  update_hover_motion(w.rt.core, HoverMotionMode::evaluate);
  uint64_t allocations = 0, runs = 0;
  for (auto _ : state) {
    const uint64_t before = kiv::bench::allocation_count();
    benchmark::DoNotOptimize(update_hover_motion(w.rt.core, HoverMotionMode::moving));
    allocations += kiv::bench::allocation_count() - before;
    ++runs;
  }
  state.counters["allocs_per_run"] =
      static_cast<double>(allocations) / static_cast<double>(runs ? runs : 1);
}

BENCHMARK(BM_HitTest)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HoverCandidates)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HoverVisuals)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
