// A vault of 10,000 notes of about 1.3 KB on disk: open and list it cold
// (empty parse cache), list it warm (nothing changed), and save one note
// (which rewrites INDEX.md from the current listing), next to an atomic
// write of one note alone, the floor a save cannot go below. Goals: a cold
// open and listing under 100 ms on 32 cores, a warm listing under 2 ms, a
// save under 3 ms and within three times the atomic write; the save's
// counters give that ratio from one run. And what a note editor's save costs
// the UI thread: the whole save there (note, fsyncs, INDEX.md) before, the
// hand-over to the save thread and the taking of its outcome now; goal
// 0.2 ms. The same for each handler's road: a flag, a new note, a deletion
// and its undo, a reminder marked shown, and the file window's save of a
// note.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <vector>

#include "files/atomic_write.h"
#include "kiv-core/ids.h"
#include "kiv-core/note_save.h"
#include "kiv-core/note_save_job.h"
#include "kiv-core/replace_listed_note.h"
#include "kiv-core/trash.h"
#include "kiv-core/vault.h"
#include "kiv-core/vault_updates.h"
#include "kiv-win-panels/file_save_job.h"
#include "kiv-win-panels/file_window.h"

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
    // One folder per vault object, so two of them never share INDEX.md.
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

BenchVault& second_bench_vault() {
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

// The wake a save thread gives once an outcome is ready, waited for
// outside the UI's time.
class Wakeup {
 public:
  void wake() {
    std::lock_guard lock(m_mutex);
    m_done = true;
    m_woken.notify_all();
  }
  // The wait is not the UI's time: the benchmark's clock stops for it.
  void wait(benchmark::State& state) {
    state.PauseTiming();
    {
      std::unique_lock lock(m_mutex);
      m_woken.wait(lock, [&] { return m_done; });
      m_done = false;
    }
    state.ResumeTiming();
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_woken;
  bool m_done = false;
};

// The save thread as the roads below use it: a queued batch or a save, the
// wait for its wake (not the UI's time), the outcome taken.
class WokenJob {
 public:
  WokenJob() : m_job([this] { m_wakeup.wake(); }) {}
  kiv::core::NoteSaveJob& job() { return m_job; }
  void wait_for_wake(benchmark::State& state) { m_wakeup.wait(state); }
  bool take_ok() {
    bool ok = true;
    for (const kiv::core::NoteWriteDone& written : m_job.take_writes())
      ok = ok && static_cast<bool>(written.result);
    return ok;
  }

 private:
  Wakeup m_wakeup;
  kiv::core::NoteSaveJob m_job;  // last: its thread ends before the rest goes
};

// The note editor's save as the UI thread pays for it, timed alternately
// in two vaults of 10,000 notes: before, save_note_over on the UI thread
// with INDEX.md rebuilt in the same call; now, the request handed to the
// save thread and, once the thread wakes the UI, its outcome taken and the
// listed note swapped in place (as the editor does), with INDEX.md on the
// vault's own thread. The thread's own time is not the UI's.
void BM_EditorSaveOnTheUiThread(benchmark::State& state) {
  using kiv::core::NoteBase;
  using kiv::core::NoteRecord;
  auto before_vault = kiv::core::open_vault(bench_vault().root);
  auto after_vault = kiv::core::open_vault(second_bench_vault().root);
  kiv::core::write_index_in_background(*after_vault);
  (void)kiv::core::flush_index(*after_vault);
  (void)kiv::core::write_index(*before_vault);
  auto listed = *kiv::core::vault_list_notes(*after_vault);
  kiv::core::NoteRef open = *std::ranges::find_if(
      listed, [](const kiv::core::NoteRef& note) { return note->note.id == "000123"; });
  NoteBase before_base = *kiv::core::read_note_base(*before_vault, "2026-03-14-000123.md");
  NoteBase after_base = *kiv::core::read_note_base(*after_vault, "2026-03-14-000123.md");

  WokenJob woken;
  kiv::core::NoteSaveJob& job = woken.job();
  std::vector<Clock::duration> before, after;
  int round = 0;
  for (auto _ : state) {
    const std::string text = "# Changed title " + std::to_string(round++) + "\n\nbody";
    Clock::time_point start = Clock::now();
    NoteRecord edited = before_base.record;
    edited.body = text;
    edited.note.updated = kiv::core::now_timestamp();
    auto saved = kiv::core::save_note_over(*before_vault, before_base, edited);
    if (!saved) state.SkipWithError("save failed");
    before_base = saved->base;
    before.push_back(Clock::now() - start);

    start = Clock::now();
    if (std::ranges::find(listed, open) == listed.end()) state.SkipWithError("not listed");
    NoteRecord undo_copy = *open;  // the editor keeps it for the undo step
    benchmark::DoNotOptimize(undo_copy);
    kiv::core::NoteSaveRequest request;
    request.vault = *after_vault;
    request.base = after_base;
    request.file_name = after_base.record.file_name;
    request.text = text;
    request.updated = kiv::core::now_timestamp();
    (void)job.start(std::move(request));
    Clock::duration handed = Clock::now() - start;
    woken.wait_for_wake(state);
    start = Clock::now();
    auto outcome = job.take();
    if (!outcome || !outcome->result) state.SkipWithError("save thread failed");
    after_base = outcome->result->base;
    auto at = std::ranges::find(listed, open);
    if (at == listed.end()) state.SkipWithError("the open note left the list");
    open = std::make_shared<const NoteRecord>(outcome->result->saved);
    *at = open;
    after.push_back(handed + (Clock::now() - start));
  }
  (void)kiv::core::flush_index(*after_vault);
  state.counters["ui_before_ms"] = median_ms(before);
  state.counters["ui_now_ms"] = median_ms(after);
  state.counters["ui_now_per_before"] = median_ms(after) / median_ms(before);
}
BENCHMARK(BM_EditorSaveOnTheUiThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// A handler's save (a pin from the toolbar, say) as the UI thread pays for
// it at 10,000 notes, timed alternately in two vaults: before, the note
// written on the UI thread (INDEX.md on the vault's own thread in both);
// now, the record queued on the save thread and the list shown with it in
// place (the record swapped in where the pin moves it), then, once the
// thread wakes the UI, the outcome taken.
void BM_HandlerSaveOnTheUiThread(benchmark::State& state) {
  using kiv::core::NoteRecord;
  using kiv::core::NoteRef;
  auto before_vault = kiv::core::open_vault(bench_vault().root);
  auto after_vault = kiv::core::open_vault(second_bench_vault().root);
  kiv::core::write_index_in_background(*before_vault);
  kiv::core::write_index_in_background(*after_vault);
  (void)kiv::core::flush_index(*before_vault);
  (void)kiv::core::flush_index(*after_vault);
  NoteRecord before_note = *kiv::core::find_note(*before_vault, "000123");
  std::vector<NoteRef> listed = *kiv::core::vault_list_notes(*after_vault);

  WokenJob woken;
  kiv::core::NoteSaveJob& job = woken.job();
  std::vector<Clock::duration> before, after;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    before_note.note.pin = !before_note.note.pin;
    if (!kiv::core::touch_and_save_note(*before_vault, before_note))
      state.SkipWithError("save failed");
    before.push_back(Clock::now() - start);

    start = Clock::now();
    auto at = std::ranges::find_if(listed, [](const NoteRef& n) { return n->note.id == "000123"; });
    NoteRecord changed = **at;
    changed.note.pin = !changed.note.pin;
    changed.note.updated = kiv::core::now_timestamp();
    auto shown = std::make_shared<const NoteRecord>(changed);
    (void)job.queue({*after_vault, {std::move(changed)}, {}});
    kiv::core::replace_listed_note(listed, shown);  // in place, as the list takes it
    Clock::duration handed = Clock::now() - start;
    woken.wait_for_wake(state);
    start = Clock::now();
    for (const kiv::core::NoteWriteDone& written : job.take_writes())
      if (!written.result) state.SkipWithError("save thread failed");
    after.push_back(handed + (Clock::now() - start));
  }
  (void)kiv::core::flush_index(*before_vault);
  (void)kiv::core::flush_index(*after_vault);
  state.counters["ui_before_ms"] = median_ms(before);
  state.counters["ui_now_ms"] = median_ms(after);
  state.counters["ui_now_per_before"] = median_ms(after) / median_ms(before);
}
BENCHMARK(BM_HandlerSaveOnTheUiThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void report_ui_times(benchmark::State& state, std::string_view road,
                     const std::vector<Clock::duration>& before,
                     const std::vector<Clock::duration>& after) {
  const std::string name(road);
  state.counters[name + "_ui_before_ms"] = median_ms(before);
  state.counters[name + "_ui_now_ms"] = median_ms(after);
  state.counters[name + "_ui_now_per_before"] = median_ms(after) / median_ms(before);
}

kiv::core::NoteRef listed_by_id(const std::vector<kiv::core::NoteRef>& listed,
                                std::string_view id) {
  auto at =
      std::ranges::find_if(listed, [&](const kiv::core::NoteRef& n) { return n->note.id == id; });
  return at == listed.end() ? nullptr : *at;
}

// A new note from the composer or a quick note at 10,000 notes, timed
// alternately in two vaults: before, created on the UI thread (its id found
// free by a look through the folder, the file written and synced); now, its
// record made and listed in place, the write queued, then the outcome taken
// and the record as written swapped in.
void BM_NewNoteOnTheUiThread(benchmark::State& state) {
  auto before_vault = kiv::core::open_vault(bench_vault().root);
  auto after_vault = kiv::core::open_vault(second_bench_vault().root);
  kiv::core::write_index_in_background(*before_vault);
  kiv::core::write_index_in_background(*after_vault);
  std::vector<kiv::core::NoteRef> listed = *kiv::core::vault_list_notes(*after_vault);
  std::vector<std::string> made_before, made_after;
  WokenJob woken;
  std::vector<Clock::duration> before, after;
  int round = 0;
  for (auto _ : state) {
    kiv::core::NewNote note;
    note.body = "New note " + std::to_string(round++);
    Clock::time_point start = Clock::now();
    auto created = kiv::core::create_note(*before_vault, note);
    if (!created) state.SkipWithError("create failed");
    before.push_back(Clock::now() - start);
    made_before.push_back(created->file_name);

    start = Clock::now();
    kiv::core::NoteRecord record = kiv::core::new_note_record(note);
    auto shown = std::make_shared<const kiv::core::NoteRecord>(record);
    kiv::core::NoteWriteBatch batch{*after_vault, {std::move(record)}, {}};
    batch.kind = kiv::core::NoteWriteKind::create;
    batch.input = std::move(note);
    (void)woken.job().queue(std::move(batch));
    kiv::core::put_listed_note(listed, shown);
    Clock::duration handed = Clock::now() - start;
    woken.wait_for_wake(state);
    start = Clock::now();
    std::vector<kiv::core::NoteWriteDone> done = woken.job().take_writes();
    if (done.size() != 1 || !done[0].result) state.SkipWithError("save thread failed");
    kiv::core::drop_listed_note(listed, *shown);
    kiv::core::put_listed_note(listed,
                               std::make_shared<const kiv::core::NoteRecord>(done[0].records[0]));
    after.push_back(handed + (Clock::now() - start));
    made_after.push_back(done[0].records[0].file_name);
  }
  // The vaults go back to their 10,000 notes for the benchmarks after.
  for (const std::string& name : made_before) fs::remove(bench_vault().root / name);
  for (const std::string& name : made_after) fs::remove(second_bench_vault().root / name);
  (void)kiv::core::flush_index(*before_vault);
  (void)kiv::core::flush_index(*after_vault);
  report_ui_times(state, "create", before, after);
}
BENCHMARK(BM_NewNoteOnTheUiThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// A deletion and its undo at 10,000 notes, timed alternately in two vaults:
// before, the note moved to the vault's trash and back on the UI thread;
// now, the note taken out of (put back into) the list in place and the move
// queued, then the outcome taken.
void BM_TrashAndRestoreOnTheUiThread(benchmark::State& state) {
  using kiv::core::NoteWriteKind;
  auto before_vault = kiv::core::open_vault(bench_vault().root);
  auto after_vault = kiv::core::open_vault(second_bench_vault().root);
  kiv::core::write_index_in_background(*before_vault);
  kiv::core::write_index_in_background(*after_vault);
  const kiv::core::NoteRecord before_note = *kiv::core::find_note(*before_vault, "000321");
  std::vector<kiv::core::NoteRef> listed = *kiv::core::vault_list_notes(*after_vault);
  const kiv::core::NoteRef after_note = listed_by_id(listed, "000321");
  WokenJob woken;
  std::vector<Clock::duration> trash_before, trash_after, restore_before, restore_after;
  const auto queued = [&](NoteWriteKind kind, auto&& list_change) {
    const Clock::time_point start = Clock::now();
    kiv::core::NoteWriteBatch batch{*after_vault, {*after_note}, {}};
    batch.kind = kind;
    (void)woken.job().queue(std::move(batch));
    list_change();
    const Clock::duration handed = Clock::now() - start;
    woken.wait_for_wake(state);
    const Clock::time_point taken = Clock::now();
    if (!woken.take_ok()) state.SkipWithError("save thread failed");
    return handed + (Clock::now() - taken);
  };
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    if (!kiv::core::trash_note(*before_vault, before_note)) state.SkipWithError("trash failed");
    trash_before.push_back(Clock::now() - start);
    trash_after.push_back(
        queued(NoteWriteKind::trash, [&] { kiv::core::drop_listed_note(listed, *after_note); }));
    start = Clock::now();
    if (!kiv::core::restore_note(*before_vault, before_note)) state.SkipWithError("restore failed");
    restore_before.push_back(Clock::now() - start);
    restore_after.push_back(
        queued(NoteWriteKind::restore, [&] { kiv::core::put_listed_note(listed, after_note); }));
  }
  (void)kiv::core::flush_index(*before_vault);
  (void)kiv::core::flush_index(*after_vault);
  report_ui_times(state, "trash", trash_before, trash_after);
  report_ui_times(state, "restore", restore_before, restore_after);
}
BENCHMARK(BM_TrashAndRestoreOnTheUiThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reminder check finding one due note at 10,000 notes, timed
// alternately in two vaults: before, a fresh listing and the mark written
// on the UI thread; now, the listed notes looked through, the due one shown
// as marked in place and the mark queued, then the outcome taken. The note
// is made due again between rounds, untimed.
void BM_ReminderMarkOnTheUiThread(benchmark::State& state) {
  auto before_vault = kiv::core::open_vault(bench_vault().root);
  auto after_vault = kiv::core::open_vault(second_bench_vault().root);
  kiv::core::write_index_in_background(*before_vault);
  kiv::core::write_index_in_background(*after_vault);
  const auto make_due = [](const kiv::core::Vault& vault) {
    kiv::core::NoteRecord record = *kiv::core::find_note(vault, "000456");
    record.note.due = "2026-03-14T09:00:00.000Z";
    record.note.reminded.clear();
    (void)kiv::core::save_note(vault, record);
  };
  make_due(*before_vault);
  make_due(*after_vault);
  std::vector<kiv::core::NoteRef> listed = *kiv::core::vault_list_notes(*after_vault);
  WokenJob woken;
  std::vector<Clock::duration> before, after;
  for (auto _ : state) {
    const auto now = std::chrono::system_clock::now();
    Clock::time_point start = Clock::now();
    auto fresh = kiv::core::vault_list_notes(*before_vault);
    if (!fresh) state.SkipWithError("listing failed");
    for (const kiv::core::NoteRef& note : *fresh)
      if (!note->note.due.empty() && note->note.due != note->note.reminded) {
        auto marked = kiv::core::mark_reminded(*before_vault, note->note.id, now);
        if (!marked || !*marked) state.SkipWithError("mark failed");
      }
    before.push_back(Clock::now() - start);

    start = Clock::now();
    std::vector<kiv::core::NoteRecord> due;
    for (const kiv::core::NoteRef& note : listed)
      if (!note->note.due.empty() && note->note.due != note->note.reminded) due.push_back(*note);
    if (due.size() != 1) state.SkipWithError("no note due");
    kiv::core::NoteRecord shown = due[0];
    shown.note.reminded = shown.note.due;
    kiv::core::NoteWriteBatch batch{*after_vault, std::move(due), {}};
    batch.kind = kiv::core::NoteWriteKind::remind;
    batch.when = now;
    (void)woken.job().queue(std::move(batch));
    kiv::core::replace_listed_note(listed, std::make_shared<const kiv::core::NoteRecord>(shown));
    Clock::duration handed = Clock::now() - start;
    woken.wait_for_wake(state);
    start = Clock::now();
    std::vector<kiv::core::NoteWriteDone> done = woken.job().take_writes();
    if (done.size() != 1 || !done[0].result || done[0].records.size() != 1)
      state.SkipWithError("save thread failed");
    kiv::core::replace_listed_note(
        listed, std::make_shared<const kiv::core::NoteRecord>(done[0].records[0]));
    after.push_back(handed + (Clock::now() - start));
    state.PauseTiming();
    make_due(*before_vault);
    make_due(*after_vault);
    kiv::core::replace_listed_note(listed, std::make_shared<const kiv::core::NoteRecord>(
                                               *kiv::core::find_note(*after_vault, "000456")));
    state.ResumeTiming();
  }
  (void)kiv::core::flush_index(*before_vault);
  (void)kiv::core::flush_index(*after_vault);
  report_ui_times(state, "remind", before, after);
}
BENCHMARK(BM_ReminderMarkOnTheUiThread)->Unit(benchmark::kMillisecond)->UseRealTime();

// The file window's host as far as its saves need one.
struct BenchFileHost : kiv::panels::FileWindowHost {
  kiv::core::Vault the_vault;
  Wakeup wakeup;
  kiv::core::Vault vault() override { return the_vault; }
  kiv::i18n::UiLanguage language() override { return kiv::i18n::kEnglish; }
  void add_note(kiv::core::NewNote) override {}
  void reveal(const fs::path&) override {}
  void open_link(const std::string&) override {}
  bool snappy_motion() override { return false; }
  void save_done() override { wakeup.wake(); }
  void wait_for_wake(benchmark::State& state) { wakeup.wait(state); }
};

// The file window's save of a note's body at 10,000 notes, timed
// alternately in two vaults: before, the whole save on the window's thread
// (a fresh listing to find the note, the look for an outside change, the
// note written); now, the text handed to the window's save thread, then,
// once it wakes the window, the outcome taken (the note's text read back
// as the window keeps it).
void BM_FileWindowSaveOnTheUiThread(benchmark::State& state) {
  namespace panels = kiv::panels;
  auto before_vault = kiv::core::open_vault(bench_vault().root);
  auto after_vault = kiv::core::open_vault(second_bench_vault().root);
  kiv::core::write_index_in_background(*before_vault);
  kiv::core::write_index_in_background(*after_vault);
  const auto open_window = [](const kiv::core::Vault& vault) {
    auto host = std::make_shared<BenchFileHost>();
    host->the_vault = vault;
    panels::FileWindowState window = panels::file_window_initial_state(host);
    panels::file_window_open_note(window, "000789");
    return std::pair{host, std::move(window)};
  };
  auto [before_host, before_window] = open_window(*before_vault);
  auto [after_host, after_window] = open_window(*after_vault);
  std::vector<Clock::duration> before, after;
  int round = 0;
  for (auto _ : state) {
    const std::string text = "# Edited in the file window " + std::to_string(round++);
    before_window.editor = oskel::edit_model_from_str(text);
    after_window.editor = oskel::edit_model_from_str(text);
    panels::file_window_text_changed(before_window);
    panels::file_window_text_changed(after_window);
    Clock::time_point start = Clock::now();
    const panels::FileSaveDone written =
        panels::run_file_save({before_window.target, *before_vault, text, before_window.saved_text,
                               before_window.known_mtime});
    if (!written.ok || written.conflict_copy) state.SkipWithError("save failed");
    before_window.saved_text = text;
    before_window.known_mtime = kiv::files::file_stamp(*panels::file_window_path(before_window));
    before_window.pending_since.reset();
    before.push_back(Clock::now() - start);

    start = Clock::now();
    if (!panels::file_window_save_in_background(after_window)) state.SkipWithError("not started");
    Clock::duration handed = Clock::now() - start;
    after_host->wait_for_wake(state);
    start = Clock::now();
    if (panels::file_window_take_save(after_window) != panels::SaveOutcome::saved)
      state.SkipWithError("save thread failed");
    after.push_back(handed + (Clock::now() - start));
  }
  (void)kiv::core::flush_index(*before_vault);
  (void)kiv::core::flush_index(*after_vault);
  report_ui_times(state, "file_window", before, after);
}
BENCHMARK(BM_FileWindowSaveOnTheUiThread)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
