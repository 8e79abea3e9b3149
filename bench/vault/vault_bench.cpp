// A vault of 10,000 notes of about 1.3 KB on disk: open and list it cold
// (empty parse cache), list it warm (nothing changed), and save one note
// (which rewrites INDEX.md from the current listing), next to an atomic
// write of one note alone, the floor a save cannot go below. Goals: a cold
// open and listing under 100 ms on 32 cores, a warm listing under 2 ms, a
// save under 3 ms and within three times the atomic write; the save's
// counters give that ratio from one run.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include "files/atomic_write.h"
#include "kiv-core/vault.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kNotes = 10'000;

kiv::core::NoteRecord bench_note(int i, std::mt19937& rng) {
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
  return r;
}

class BenchVault {
 public:
  BenchVault() {
    std::string pattern = (fs::temp_directory_path() / "kiv-bench-vault-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    std::mt19937 rng(3);
    for (int i = 0; i < kNotes; ++i) {
      kiv::core::NoteRecord r = bench_note(i, rng);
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

double median_ms(std::vector<Clock::duration> times) {
  std::sort(times.begin(), times.end());
  return std::chrono::duration<double, std::milli>(times[times.size() / 2]).count();
}

void BM_OpenAndListCold(benchmark::State& state) {
  const fs::path& root = bench_vault().root;
  for (auto _ : state) {
    auto vault = kiv::core::open_vault(root);
    auto notes = kiv::core::vault_list_notes(*vault);
    if (!notes || notes->size() != kNotes) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(notes);
    state.PauseTiming();  // freeing 10,000 parsed notes is not part of opening
    notes->clear();
    vault = kiv::Result<kiv::core::Vault>();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenAndListCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListWarm(benchmark::State& state) {
  auto vault = kiv::core::open_vault(bench_vault().root);
  (void)kiv::core::vault_list_notes(*vault);
  for (auto _ : state) {
    auto notes = kiv::core::vault_list_notes(*vault);
    if (!notes || notes->size() != kNotes) state.SkipWithError("listing failed");
    benchmark::DoNotOptimize(notes);
  }
}
BENCHMARK(BM_ListWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// One note's bytes written atomically, with its two fsyncs: what a save
// costs at the least.
void BM_AtomicWriteOneNote(benchmark::State& state) {
  std::mt19937 rng(5);
  const std::string text = kiv::core::note_file_text(bench_note(123, rng));
  const fs::path target = bench_vault().root / "atomic-write-alone.txt";
  for (auto _ : state) {
    if (!kiv::files::write_file_atomic(target, text)) state.SkipWithError("write failed");
  }
  fs::remove(target);
}
BENCHMARK(BM_AtomicWriteOneNote)->Unit(benchmark::kMillisecond)->UseRealTime();

// A save, timed alternately with the atomic write alone on the same disk so
// the ratio holds for the same moment's disk speed (medians).
void BM_SaveOneNote(benchmark::State& state) {
  auto vault = kiv::core::open_vault(bench_vault().root);
  (void)kiv::core::write_index(*vault);
  auto record = *kiv::core::find_note(*vault, "000123");
  const fs::path alone = bench_vault().root / "atomic-write-alone.txt";
  const std::string alone_text = kiv::core::note_file_text(record);
  std::vector<Clock::duration> saves, writes;
  int round = 0;
  for (auto _ : state) {
    record.body = "# Changed title " + std::to_string(round++);
    Clock::time_point start = Clock::now();
    if (!kiv::core::save_note(*vault, record)) state.SkipWithError("save failed");
    saves.push_back(Clock::now() - start);
    state.PauseTiming();
    start = Clock::now();
    (void)kiv::files::write_file_atomic(alone, alone_text);
    writes.push_back(Clock::now() - start);
    state.ResumeTiming();
  }
  fs::remove(alone);
  state.counters["save_ms"] = median_ms(saves);
  state.counters["atomic_write_ms"] = median_ms(writes);
  state.counters["save_per_atomic_write"] = median_ms(saves) / median_ms(writes);
}
BENCHMARK(BM_SaveOneNote)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
