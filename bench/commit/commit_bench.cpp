// The commit of a cards view: 2,000 cards of five nodes each (10,000 nodes,
// 4,000 texts). Goals, compared as ratios in one run:
// - a steady-state commit allocates nothing outside the view's own build
//   (counter allocs_outside_view, from a counting allocator);
// - with one text changed the whole commit stays under 2 ms, and its layout
//   share (layout_ms) within 2× of BM_CardsRelayoutOneLeaf; BM_CardsCommitUnchanged
//   shows how much of it the tree's size costs alone;
// - an unchanged commit under 0.3 ms once memo reuse skips unchanged views;
// - a cold commit of 1,000 nodes under 3 ms;
// - rebuilding the key index of a committed tree allocates nothing
//   (counter allocations_per_rebuild);
// - a steady-state commit of a scrolled virtual list allocates no more
//   outside the view and its rows' builds than one of the cards does
//   (counter allocs_outside_view of BM_SteadyStateListCommitAllocations).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "allocation_count.h"
#include "oskel-runtime/commit.h"
#include "oskel-runtime/commit_budget.h"
#include "oskel-runtime/key_index.h"
#include "oskel-runtime/layout_pass.h"
#include "oskel/constructors.h"
#include "oskel/memo.h"
#include "oskel/virtual_stack.h"

namespace {

using namespace oskel;

// Phase timings are taken only while a budget is set; a large one writes nothing.
const bool g_budget = [] {
  setenv("OSKEL_COMMIT_BUDGET_MS", "100000", 1);
  return true;
}();

Element card(int i, int changed_text) {
  std::string title = "Card " + std::to_string(i);
  if (i == 0) title += " v" + std::to_string(changed_text);
  return Element()
      .key("card-" + std::to_string(i))
      .column()
      .padding(8)
      .gap(4)
      .width(180)
      .background({0.1f, 0.1f, 0.12f, 1})
      .child(text_element(title).key("title"))
      .child(text_element("Notes about meetings, budgets and plans").wrap().key("body"))
      .child(Element().row().height(16).child(Element().size(12, 12).key("icon")));
}

// Each card is a memoised region keyed by what it shows, as a real view
// would write it; only card 0 changes between commits.
struct Cards {
  int count;
  int version = 0;
  std::vector<std::string> keys;
  uint64_t own_allocations = 0;  // the view's own build, left out of the count
  Element operator()(Cx&) {
    const uint64_t start = kiv::bench::allocation_count();
    if (keys.empty()) {
      for (int i = 0; i < count; ++i) keys.push_back("card-" + std::to_string(i));
    }
    Element root = Element().key("cards").fill().row();
    layout_style_set(root.style, [](ExpandedStyle& s) { s.flex_wrap = kiv::flex::FlexWrap::wrap; });
    root.children.reserve(count);
    for (int i = 0; i < count; ++i) {
      const int inputs = i == 0 ? version : 0;
      root = std::move(root).child(memo(keys[i], inputs, [&] { return card(i, version); }));
    }
    own_allocations += kiv::bench::allocation_count() - start;
    return root;
  }
};

WindowRuntimeCore make_window() {
  return window_runtime_core_make({}, "Inter", "Inter", 1920, 1080, 1);
}

void commit(WindowRuntimeCore& w, Cards& view) {
  WindowRequests requests;
  run_commit(w, view, requests);
}

void BM_CardsCommitOneTextChanged(benchmark::State& state) {
  WindowRuntimeCore w = make_window();
  Cards view{2000, 0, {}};
  commit(w, view);
  CommitTimings sum;
  for (auto _ : state) {
    ++view.version;
    commit(w, view);
    const CommitTimings& t = commit_accounting().timings;
    sum.view_ms += t.view_ms;
    sum.layout_ms += t.layout_ms;
    sum.text_ms += t.text_ms;
    sum.apply_ms += t.apply_ms;
    sum.commit_ms += t.commit_ms;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["nodes"] = static_cast<double>(w.tree.nodes.size());
  state.counters["view_ms"] = sum.view_ms / n;
  state.counters["layout_ms"] = sum.layout_ms / n;
  state.counters["text_ms"] = sum.text_ms / n;
  state.counters["apply_ms"] = sum.apply_ms / n;
  state.counters["commit_ms"] = sum.commit_ms / n;
}
BENCHMARK(BM_CardsCommitOneTextChanged)->Unit(benchmark::kMillisecond);

// The same cards with nothing changed: what every commit of the tree costs
// before any change is laid out or moved.
void BM_CardsCommitUnchanged(benchmark::State& state) {
  WindowRuntimeCore w = make_window();
  Cards view{2000, 0, {}};
  commit(w, view);
  for (auto _ : state) commit(w, view);
  state.counters["nodes"] = static_cast<double>(w.tree.nodes.size());
}
BENCHMARK(BM_CardsCommitUnchanged)->Unit(benchmark::kMillisecond);

void BM_CardsRelayoutOneLeaf(benchmark::State& state) {
  WindowRuntimeCore w = make_window();
  Cards view{2000, 0, {}};
  commit(w, view);
  uint32_t leaf = 0;
  for (uint32_t i = 0; i < w.tree.nodes.size(); ++i) {
    if (w.tree.nodes[i].path == "cards/card-0/title") leaf = i;
  }
  LayoutCx cx;
  cx.window_width = 1920;
  cx.window_height = 1080;
  cx.text = w.text.get();
  for (auto _ : state) {
    layout_store_mark_dirty_with_ancestors(w.layout, w.tree.nodes, leaf);
    compute_store_layout(cx, w.layout, w.tree.nodes[0].layout_index, w.tree.nodes);
  }
}
BENCHMARK(BM_CardsRelayoutOneLeaf)->Unit(benchmark::kMillisecond);

void BM_SteadyStateCommitAllocations(benchmark::State& state) {
  WindowRuntimeCore w = make_window();
  Cards view{200, 0, {}};
  commit(w, view);
  commit(w, view);
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = kiv::bench::allocation_count() - view.own_allocations;
    commit(w, view);
    allocations += kiv::bench::allocation_count() - view.own_allocations - before;
  }
  state.counters["allocs_outside_view"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SteadyStateCommitAllocations)->Unit(benchmark::kMillisecond);

// A 600 point viewport over a list of 500 rows, 40 tall, that has just
// scrolled into its middle: every commit realises the same rows again.
struct ListView {
  uint64_t own_allocations = 0;  // the view's and its rows' builds
  Element operator()(Cx&) {
    const uint64_t start = kiv::bench::allocation_count();
    VirtualRowSource source;
    source.count = 500;
    source.version = 1;
    source.key = [](size_t i) { return "row-" + std::to_string(i); };
    source.build = [this](size_t i) {
      const uint64_t row_start = kiv::bench::allocation_count();
      Element row = Element().height(40).fill_width().child(
          text_element("Row " + std::to_string(i)).key("label"));
      own_allocations += kiv::bench::allocation_count() - row_start;
      return row;
    };
    Element root = Element().key("root").fill().column().child(
        Element().key("view").fill().column().scroll().child(
            Element()
                .key("list")
                .column()
                .fill_width()
                .growth(GrowthSpec{})
                .virtual_rows(40, std::move(source))));
    own_allocations += kiv::bench::allocation_count() - start;
    return root;
  }
};

void BM_SteadyStateListCommitAllocations(benchmark::State& state) {
  WindowRuntimeCore w = make_window();
  ListView view;
  WindowRequests requests;
  run_commit(w, view, requests);
  for (RetainedNode& node : w.tree.nodes) {
    if (node.path == "root/view") w.scroll.viewports[node.node_id].y = 8000;
  }
  for (int i = 0; i < 3; ++i) run_commit(w, view, requests);
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = kiv::bench::allocation_count() - view.own_allocations;
    run_commit(w, view, requests);
    allocations += kiv::bench::allocation_count() - view.own_allocations - before;
  }
  state.counters["nodes"] = static_cast<double>(w.tree.nodes.size());
  state.counters["allocs_outside_view"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SteadyStateListCommitAllocations)->Unit(benchmark::kMillisecond);

void BM_KeyIndexRebuild(benchmark::State& state) {
  WindowRuntimeCore w = make_window();
  Cards view{200, 0, {}};
  commit(w, view);
  KeyIndex index;
  rebuild_key_index(index, w.tree.nodes);
  uint64_t allocations = 0;
  for (auto _ : state) {
    const uint64_t before = kiv::bench::allocation_count();
    rebuild_key_index(index, w.tree.nodes);
    allocations += kiv::bench::allocation_count() - before;
  }
  state.counters["allocations_per_rebuild"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
  state.counters["nodes"] = static_cast<double>(w.tree.nodes.size());
}
BENCHMARK(BM_KeyIndexRebuild)->Unit(benchmark::kMicrosecond);

void BM_UnchangedCommit(benchmark::State& state) {
  WindowRuntimeCore w = make_window();
  Cards view{200, 0, {}};
  commit(w, view);
  for (auto _ : state) commit(w, view);
  state.counters["nodes"] = static_cast<double>(w.tree.nodes.size());
}
BENCHMARK(BM_UnchangedCommit)->Unit(benchmark::kMillisecond);

void BM_ColdCommit1000Nodes(benchmark::State& state) {
  Cards view{200, 0, {}};
  // Text shaping is warm: a real window's text system outlives its first commit.
  WindowRuntimeCore warm = make_window();
  commit(warm, view);
  for (auto _ : state) {
    state.PauseTiming();
    WindowRuntimeCore w = make_window();
    std::swap(w.text, warm.text);
    state.ResumeTiming();
    commit(w, view);
    state.PauseTiming();
    std::swap(w.text, warm.text);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ColdCommit1000Nodes)->Unit(benchmark::kMillisecond);

}  // namespace
