// The main window's note list: building its rows for 1,000 and 10,000 notes
// in eight sections (goals: 1 ms and 10 ms; the listing is worked out again
// whenever the notes or the filters change), and archiving 100 notes at
// once, each written through the vault (goal: 300 ms on the UI thread).

#include <benchmark/benchmark.h>

#include <string>

#include "kiv-app/note_actions.h"
#include "kiv-app/visible_rows.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

kiv::core::NoteRef listed_note(int i) {
  auto record = std::make_shared<kiv::core::NoteRecord>();
  char id[12];
  std::snprintf(id, sizeof id, "%06d", i);
  record->note.id = id;
  record->file_name = std::string("2026-03-14-") + id + ".md";
  record->note.section = i % 3 == 0 ? "" : "section " + std::to_string(i % 8);
  record->note.done = i % 7 == 0;
  record->note.archived = i % 10 == 0;
  record->body = "Note number " + std::to_string(i) + "\n\nwith a second paragraph";
  return record;
}

void BM_VisibleRows(benchmark::State& bench) {
  kiv::app::AppState state;
  for (int i = 0; i < bench.range(0); ++i) state.notes.push_back(listed_note(i));
  state.folded_sections = {"section 3"};
  for (auto _ : bench) benchmark::DoNotOptimize(kiv::app::visible_rows(state));
}
BENCHMARK(BM_VisibleRows)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);

void BM_ArchiveHundredNotes(benchmark::State& bench) {
  kiv::testkit::TempFolder folder;
  auto vault = kiv::core::open_vault(folder.path() / "vault");
  if (!vault) {
    bench.SkipWithError("no vault");
    return;
  }
  kiv::app::AppState state;
  state.vault = *vault;
  for (int i = 0; i < 100; ++i) {
    kiv::core::NewNote note;
    note.body = "note " + std::to_string(i);
    (void)kiv::core::create_note(*vault, note);
  }
  kiv::app::reload_notes(state);
  std::vector<std::string> ids;
  for (const auto& note : state.notes) ids.push_back(note->note.id);
  bool archived = false;
  for (auto _ : bench) {
    oskel::WindowRequests requests;
    archived = !archived;
    kiv::app::set_note_flag(state, ids, kiv::app::NoteFlag::archived, archived, requests);
  }
}
BENCHMARK(BM_ArchiveHundredNotes)->Unit(benchmark::kMillisecond)->Iterations(6);

}  // namespace

BENCHMARK_MAIN();
