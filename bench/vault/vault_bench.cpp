// A vault of 10,000 notes on disk: open and list it cold (empty parse
// cache) and warm (nothing changed), and save one note (which rewrites
// INDEX.md from a fresh listing). Goals: warm listing under 20 ms, a save
// under 5 ms.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <random>

#include "files/atomic_write.h"
#include "kiv-core/vault.h"

namespace {

namespace fs = std::filesystem;
constexpr int kNotes = 10'000;

class BenchVault {
 public:
  BenchVault() {
    std::string pattern = (fs::temp_directory_path() / "kiv-bench-vault-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    std::mt19937 rng(3);
    for (int i = 0; i < kNotes; ++i) {
      kiv::core::NoteRecord r;
      char id[7];
      std::snprintf(id, sizeof id, "%06d", i);
      r.file_name = std::string("2026-03-14-") + id + ".md";
      r.note.id = id;
      char created[32];
      std::snprintf(created, sizeof created, "2026-03-14T%02d:%02d:%02d.000Z", i / 3600 % 24,
                    i / 60 % 60, i % 60);
      r.note.created = r.note.updated = created;
      r.note.source = "voice";
      r.note.pin = i % 50 == 0;
      r.note.archived = i % 10 == 0;
      r.note.tags = {"errands", "2026"};
      r.note.transcript = std::string(300, 'w') + "\n" + std::string(200, 'x');
      r.note.extra["mood"] = kiv::yaml::Node::string("calm");
      r.body = "# Title " + std::to_string(rng()) + "\n\n" + std::string(400, 'b');
      (void)kiv::files::write_file_atomic(root / r.file_name, kiv::core::note_file_text(r));
    }
  }
  ~BenchVault() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
};

BenchVault& bench_vault() {
  static BenchVault vault;
  return vault;
}

void BM_OpenAndListCold(benchmark::State& state) {
  const fs::path& root = bench_vault().root;
  for (auto _ : state) {
    auto vault = kiv::core::open_vault(root);
    auto notes = kiv::core::vault_list_notes(*vault);
    if (!notes || notes->size() != kNotes) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(notes);
  }
}
BENCHMARK(BM_OpenAndListCold)->Unit(benchmark::kMillisecond);

void BM_ListWarm(benchmark::State& state) {
  auto vault = kiv::core::open_vault(bench_vault().root);
  (void)kiv::core::vault_list_notes(*vault);
  for (auto _ : state) {
    auto notes = kiv::core::vault_list_notes(*vault);
    if (!notes || notes->size() != kNotes) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(notes);
  }
}
BENCHMARK(BM_ListWarm)->Unit(benchmark::kMillisecond);

void BM_SaveOneNote(benchmark::State& state) {
  auto vault = kiv::core::open_vault(bench_vault().root);
  (void)kiv::core::write_index(*vault);
  auto record = *kiv::core::find_note(*vault, "000123");
  int round = 0;
  for (auto _ : state) {
    record.body = "# Changed title " + std::to_string(round++);
    if (!kiv::core::save_note(*vault, record)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveOneNote)->Unit(benchmark::kMillisecond);

}  // namespace
