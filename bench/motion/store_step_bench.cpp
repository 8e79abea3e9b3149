// One frame of a window with 10,000 moving tracks: mixed springs (all three
// regimes) and tweens, restarted whenever they settle so every frame steps
// all of them. Goal: under 0.5 ms per frame on one core, no allocation.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "allocation_count.h"
#include "oskel-motion/store.h"

namespace {

constexpr int kTracks = 10000;

oskel::Transition transition_for(int i) {
  switch (i % 4) {
    case 0:
      return oskel::transition_spring(0.5f, 0.0f);
    case 1:
      return oskel::transition_spring(0.4f, 0.3f);
    case 2:
      return oskel::transition_spring(0.6f, -0.4f);
    default:
      return oskel::transition_tween(0.45f, oskel::easing_ease_in_out());
  }
}

void restart(oskel::MotionStore& store, std::uint32_t slot, int i, float target) {
  oskel::StartSpec spec;
  spec.transition = transition_for(i);
  spec.retarget_mode = 1;
  const float targets[] = {target};
  oskel::motion_start_track(store, slot, targets, spec);
}

void BM_StoreStep10kTracks(benchmark::State& state) {
  oskel::MotionStore store;
  std::uint32_t slots[kTracks];
  for (int i = 0; i < kTracks; ++i) {
    const float at[] = {0.0f};
    slots[i] = oskel::motion_store_add_track(store, static_cast<std::uint64_t>(i + 1), 2, 0, at);
    restart(store, slots[i], i, 100.0f + static_cast<float>(i % 50));
  }
  double t = 0;
  std::uint64_t step_allocations = 0;
  for (auto _ : state) {
    t += 1.0 / 120;
    const std::uint64_t before = kiv::bench::allocation_count();
    oskel::motion_store_advance_clock(store, t);
    oskel::motion_store_step(store);
    if (t > 1.0)
      step_allocations += kiv::bench::allocation_count() - before;  // after warm-up growth
    state.PauseTiming();
    // Keep every track moving: settled ones get a new target.
    for (const oskel::StoreEvent& e : store.events)
      if (e.kind == oskel::StoreEventKind::settled)
        restart(store, e.slot, static_cast<int>(e.slot),
                store.target[store.first_lane[e.slot]] > 50 ? 0.0f : 100.0f);
    state.ResumeTiming();
    benchmark::DoNotOptimize(store.current.data());
  }
  state.counters["active"] = static_cast<double>(store.active.size());
  state.counters["step_allocations"] = static_cast<double>(step_allocations);
}
BENCHMARK(BM_StoreStep10kTracks)->Unit(benchmark::kMicrosecond);

}  // namespace
