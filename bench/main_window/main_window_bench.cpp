// The main window's whole commit (view build, flatten, layout, apply) for a
// key typed into the composer, and for one typed into an open note's editor
// beside the list, at 100, 1,000 and 10,000 notes in eight
// sections, in a window of the usual 360 × 800 points. Goal: the frame at
// 10,000 notes within 1.2× the one at 100 notes and under 4 ms; the ratio is
// the counter "ratio_to_100" of each run. "allocs" is the commit's
// allocation count per key (from a counting allocator).

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <string>

#include "allocation_count.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_actions.h"
#include "oskel-runtime/commit.h"
#include "oskel/edit_model.h"

namespace {

kiv::core::NoteRef listed_note(int i) {
  auto record = std::make_shared<kiv::core::NoteRecord>();
  char id[12];
  std::snprintf(id, sizeof id, "%06d", i);
  record->note.id = id;
  record->note.created = "2026-03-14T09:26:53.589Z";
  record->file_name = std::string("2026-03-14-") + id + ".md";
  record->note.section = i % 3 == 0 ? "" : "section " + std::to_string(i % 8);
  record->note.done = i % 7 == 0;
  record->note.archived = i % 10 == 0;
  if (i % 5 == 0) record->note.tags = {"#errand", "#home"};
  record->body = "Note number " + std::to_string(i) + "\n\nwith a second paragraph";
  return record;
}

kiv::app::AppState vault_of(int notes) {
  kiv::app::AppState state;
  state.notes.reserve(notes);
  for (int i = 0; i < notes; ++i) state.notes.push_back(listed_note(i));
  state.folded_sections = {"section 3"};
  return state;
}

struct MainWindow {
  kiv::app::AppState state;
  // With a note open the window widens to hold its editor.
  float width = 360;
  oskel::WindowRuntimeCore window =
      oskel::window_runtime_core_make({}, "Inter", "Inter", width, 800, 1);

  void commit() {
    oskel::WindowRequests requests;
    auto view = [this](oskel::Cx& cx) {
      return kiv::app::main_window_view(cx, state, oskel::WindowAppearance::light);
    };
    oskel::run_commit(window, view, requests);
  }
};

// The mean time of a key's commit at each vault size, for the ratios; by
// whether the key went to the note editor.
std::map<bool, std::map<int, double>>& key_commit_ms() {
  static std::map<bool, std::map<int, double>> figures;
  return figures;
}

// Keys typed into the composer or, with a note open, into its editor.
void type_keys(benchmark::State& bench, bool editor) {
  const int notes = static_cast<int>(bench.range(0));
  MainWindow main{vault_of(notes), editor ? 960.0f : 360.0f};
  if (editor) kiv::app::select_note(main.state, "000001");
  // Settle the window: the first commits lay out and measure the rows.
  for (int i = 0; i < 4; ++i) main.commit();
  const std::string start = editor ? main.state.note_editor.text : "";
  std::string typed;
  double seconds = 0;
  std::uint64_t allocations = 0;
  for (auto _ : bench) {
    typed += typed.size() % 2 ? 'b' : 'a';
    if (typed.size() > 60) typed = "a";
    oskel::EditModel& field = editor ? main.state.note_editor : main.state.composer;
    const bool focused = field.focused;
    field = oskel::edit_model_from_str(start + typed);
    field.focused = focused;
    const std::uint64_t before = kiv::bench::allocation_count();
    const auto start = std::chrono::steady_clock::now();
    main.commit();
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    allocations += kiv::bench::allocation_count() - before;
  }
  const auto keys = static_cast<double>(bench.iterations());
  const double ms = seconds * 1000 / keys;
  auto& figures = key_commit_ms()[editor];
  figures[notes] = ms;
  bench.counters["key_commit_ms"] = ms;
  bench.counters["allocs"] = static_cast<double>(allocations) / keys;
  if (const auto small = figures.find(100); small != figures.end())
    bench.counters["ratio_to_100"] = ms / small->second;
}

void BM_MainWindowKeyCommit(benchmark::State& bench) {
  type_keys(bench, false);
}

void BM_NoteEditorKeyCommit(benchmark::State& bench) {
  type_keys(bench, true);
}

}  // namespace

BENCHMARK(BM_MainWindowKeyCommit)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NoteEditorKeyCommit)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
