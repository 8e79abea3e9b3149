// An outside edit of one note in a vault of 1,000 notes, from the write to
// the fresh list posted for the UI thread: the watch's 80 ms pause for the
// rest of the burst, then one warm listing. Goal: under 200 ms.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "app-jobs/vault_jobs.h"

namespace {

namespace fs = std::filesystem;

std::string note_text(int i, int version) {
  return "---\ncreated: 2026-03-14T09:00:00.000Z\n---\nNote " + std::to_string(i) + " version " +
         std::to_string(version) + "\n";
}

std::string file_name(int i) {
  char id[7];
  std::snprintf(id, sizeof id, "%06d", i);
  return std::string("2026-03-14-") + id + ".md";
}

void BM_OutsideEditToPostedList(benchmark::State& bench) {
  char dir_template[] = "/tmp/kiv-bench-watch-XXXXXX";
  const fs::path root = mkdtemp(dir_template);
  for (int i = 0; i < 1000; ++i) std::ofstream(root / file_name(i)) << note_text(i, 0);
  auto vault = kiv::core::open_vault(root);
  (void)kiv::core::vault_list_notes(*vault);  // warm

  std::mutex mutex;
  std::condition_variable changed;
  int posts = 0;
  std::ostringstream errors;
  auto handle = kiv::app::start_vault_watch(
      *vault,
      [&](fs::path, std::vector<kiv::core::NoteRef>) {
        std::lock_guard lock(mutex);
        ++posts;
        changed.notify_all();
      },
      std::nullopt, errors);
  int version = 0;
  for (auto _ : bench) {
    std::unique_lock lock(mutex);
    const int before = posts;
    lock.unlock();
    std::ofstream(root / file_name(7)) << note_text(7, ++version);
    lock.lock();
    changed.wait(lock, [&] { return posts > before; });
  }
  handle.reset();
  fs::remove_all(root);
}
BENCHMARK(BM_OutsideEditToPostedList)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
