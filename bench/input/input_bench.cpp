// Applying and dispatching one frame's input: 1,000 records (presses and
// hovers over keyed elements, each with a handler) against a tree of 5,000
// nodes. Goals:
// - BM_ApplyDispatch1000: under 1 ms for the 1,000 records;
// - counter allocs_per_record: 0 (a counting allocator sees every new);
// - BM_ApplyDispatch1000Traced against it: what the trace costs when on;
//   with it off the only cost is one flag test per record.

#include <benchmark/benchmark.h>

#include <string>

#include "allocation_count.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/input_dispatch.h"
#include "oskel/constructors.h"

namespace {

using namespace oskel;

struct State {
  uint64_t presses = 0;
};

constexpr int kColumns = 50;
constexpr int kRows = 99;  // 50 columns of 1 + 99 nodes, plus the root: 5,001

Element view() {
  EventHandler press = on_state<State>([](State& s, HandlerContext&, Point) { ++s.presses; });
  Element root = Element().key("root").fill().row();
  for (int c = 0; c < kColumns; ++c) {
    Element column = Element().key("c" + std::to_string(c)).width(16).column();
    for (int r = 0; r < kRows; ++r) {
      column = std::move(column).child(Element()
                                           .key("n" + std::to_string(r))
                                           .size(14, 6)
                                           .on_press(press)
                                           .on_hover_change(press));
    }
    root = std::move(root).child(std::move(column));
  }
  return root;
}

struct Window {
  WindowRuntime<State> rt{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), State{}};
  std::vector<std::string> keys;

  Window() {
    bind_app_state(rt);
    WindowRequests requests;
    auto build = [](Cx&) { return view(); };
    run_commit(rt.core, build, requests);
    for (int i = 0; i < 1000; ++i) {
      keys.push_back("root/c" + std::to_string(i % kColumns) + "/n" + std::to_string(i % kRows));
    }
  }

  void queue() {
    rt.core.pending_input.reserve(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      if (i % 2) {
        push_input_record(rt.core.pending_input, input::Press{keys[i], {}});
      } else {
        push_input_record(rt.core.pending_input, input::HoverChange{keys[i], true});
      }
    }
  }
};

void run(benchmark::State& state, bool traced) {
  Window w;
  w.rt.core.hub.trace.trace_on = traced;
  WindowRequests frame;
  uint64_t allocations = 0;
  uint64_t records = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.queue();
    std::vector<InputRecord> taken = take_pending_input(w.rt.core);
    w.rt.core.pending_input.reserve(taken.size());  // the next frame's list
    state.ResumeTiming();
    const uint64_t before = kiv::bench::allocation_count();
    for (InputRecord& record : taken) apply_input_record(w.rt.core, record, frame);
    allocations += kiv::bench::allocation_count() - before;
    records += taken.size();
    state.PauseTiming();
    taken.clear();
    state.ResumeTiming();
  }
  state.counters["allocs_per_record"] =
      static_cast<double>(allocations) / static_cast<double>(records ? records : 1);
  state.counters["presses"] = static_cast<double>(w.rt.app.presses);
}

void BM_ApplyDispatch1000(benchmark::State& state) {
  run(state, false);
}
void BM_ApplyDispatch1000Traced(benchmark::State& state) {
  run(state, true);
}

BENCHMARK(BM_ApplyDispatch1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApplyDispatch1000Traced)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
