// The text selection over a root of 10,000 selectable texts. Goals:
// - BM_SelectAllAndCopy: select-all plus the copied text in at most 50 ms;
// - BM_SelectAllAndCopyRows: the same over a virtual list of 10,000 rows of
//   which only a window is realised: the copy builds the others from the
//   list's row source (goal: at most 50 ms);
// - BM_RepeatedRead: a read of the unchanged selection within a frame
//   allocates nothing (counter allocs_per_read: 0) and costs a comparison,
//   not a rebuild.

#include <benchmark/benchmark.h>

#include <string>

#include "allocation_count.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/select_all.h"
#include "oskel-runtime/selected_text.h"
#include "oskel/constructors.h"
#include "oskel/virtual_stack.h"

namespace {

using namespace oskel;

// Times selecting and copying text in a window that has been committed but never drawn here. A
// view function describes the selectable texts, run_commit turns it into the runtime's tree, and
// select_all then works on that tree. One view holds every text as a direct child, the other
// supplies its rows through a source. The app state is empty because the views depend only on a
// count.
struct State {};

Element view(int texts) {
  Element root = Element().key("root").column().selection_root();
  for (int i = 0; i < texts; ++i)
    root = std::move(root).child(text_element("row " + std::to_string(i) + " of the list")
                                     .key("t" + std::to_string(i))
                                     .selectable());
  return root;
}

struct Window {
  WindowRuntime<State> rt{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), State{}};

  // The commit has to come before any selection call, since it puts the texts into the runtime.
  // Binding the app state comes first, as in the rows benchmark.
  explicit Window(int texts) {
    bind_app_state(rt);
    WindowRequests requests;
    auto build = [texts](Cx&) { return view(texts); };
    run_commit(rt.core, build, requests);
  }
};

void BM_SelectAllAndCopy(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Drops the previous pass's selection, so each pass selects everything anew instead of
    // repeating select_all on a full selection.
    clear_selection_state(w.rt.core.selection.state);
    benchmark::DoNotOptimize(select_all(w.rt.core));
    benchmark::DoNotOptimize(copy_selection_text(w.rt.core));
  }
  state.SetLabel("goal: at most 50 ms");
}

Element rows_view(size_t count) {
  VirtualRowSource source;
  source.count = count;
  source.key = [](size_t i) { return "r" + std::to_string(i); };
  // A row must follow from its index alone, because the copy also builds rows that were never
  // realised. Row 7 yields the texts "Row 7" and "#7"; the keys "name" and "tag" repeat in every
  // row, while the row key "r7" tells rows apart.
  source.build = [](size_t i) {
    return Element()
        .row()
        .height(40)
        .fill_width()
        .child(text_element("Row " + std::to_string(i)).key("name").selectable().width(200))
        .child(text_element("#" + std::to_string(i)).key("tag").selectable());
  };
  source.version = 1;
  Element list = Element()
                     .key("list")
                     .column()
                     .fill_width()
                     .growth(GrowthSpec{})
                     .virtual_rows(40, std::move(source));
  // The view is 400 high and rows are 40, so about 10 of them fill it, however large the count is.
  return Element().key("root").fill().column().selection_root().child(
      Element().key("view").width(400).height(400).column().scroll().child(std::move(list)));
}

void BM_SelectAllAndCopyRows(benchmark::State& state) {
  WindowRuntime<State> rt{window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1), State{}};
  bind_app_state(rt);
  const auto count = static_cast<size_t>(state.range(0));
  WindowRequests requests;
  auto build = [count](Cx&) { return rows_view(count); };
  run_commit(rt.core, build, requests);
  size_t copied = 0;
  for (auto _ : state) {
    clear_selection_state(rt.core.selection.state);
    benchmark::DoNotOptimize(select_all(rt.core));
    const auto text = copy_selection_text(rt.core);
    // Keeps the size from the last pass only, or 0 when nothing was copied.
    copied = text ? text->text.size() : 0;
  }
  state.counters["copied_bytes"] = static_cast<double>(copied);
  state.SetLabel("goal: at most 50 ms");
}

void BM_RepeatedRead(benchmark::State& state) {
  Window w(static_cast<int>(state.range(0)));
  select_all(w.rt.core);
  // The first read after select_all happens outside the count, so the loop sees only repeated
  // reads of an unchanged selection.
  benchmark::DoNotOptimize(current_selection(w.rt.core));
  uint64_t allocations = 0, reads = 0;
  for (auto _ : state) {
    const uint64_t before = kiv::bench::allocation_count();
    benchmark::DoNotOptimize(current_selection(w.rt.core));
    allocations += kiv::bench::allocation_count() - before;
    ++reads;
  }
  // The divisor falls back to 1 so that a run without reads reports 0 instead of dividing by zero.
  state.counters["allocs_per_read"] =
      static_cast<double>(allocations) / static_cast<double>(reads ? reads : 1);
}

}  // namespace

// The argument arrives as state.range(0): the number of texts here and in BM_RepeatedRead, the
// number of rows in BM_SelectAllAndCopyRows.
BENCHMARK(BM_SelectAllAndCopy)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectAllAndCopyRows)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RepeatedRead)->Arg(10000);
BENCHMARK_MAIN();
