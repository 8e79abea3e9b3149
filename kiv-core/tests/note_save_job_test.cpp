#include "kiv-core/note_save_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "temp_folder.h"

namespace kiv::core {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_file;

class NoteSaveJobTest : public ::testing::Test {
 protected:
  NoteSaveRequest request_for(std::string text) {
    NoteSaveRequest request;
    request.vault = vault;
    request.file_name = kName;
    request.text = std::move(text);
    request.updated = "2026-03-14T10:00:00.000Z";
    return request;
  }
  // Written as another program would, then left alone long enough to be
  // taken for a whole note.
  void write_rested_note(const std::string& text) {
    write_file(folder.path() / kName, text);
    std::this_thread::sleep_for(kNoteSettleTime + std::chrono::milliseconds(50));
  }
  static constexpr const char* kName = "2026-03-14-aaaaaa.md";
  TempFolder folder;
  Vault vault = *open_vault(folder.path());
};

TEST_F(NoteSaveJobTest, SavesOneAtATimeAndHandsTheOutcomeBack) {
  write_rested_note("---\ncreated: 2026-03-14T09:00:00.000Z\n---\nold\n");
  std::atomic<int> woken = 0;
  NoteSaveJob job([&] { ++woken; });
  EXPECT_FALSE(job.wait());  // nothing in flight
  ASSERT_TRUE(job.start(request_for("new")));
  EXPECT_TRUE(job.busy());
  EXPECT_FALSE(job.start(request_for("newer")));  // one at a time
  auto done = job.wait();
  ASSERT_TRUE(done);
  EXPECT_FALSE(job.busy());
  EXPECT_EQ(woken, 1);
  EXPECT_EQ(done->stage, NoteSaveStage::save);
  EXPECT_EQ(done->text, "new");
  ASSERT_TRUE(done->read_base);  // no base given: the file was read first
  EXPECT_EQ(done->read_base->record.body, "old");
  ASSERT_TRUE(done->result);
  EXPECT_EQ(done->result->outcome, NoteSaveOutcome::saved);
  EXPECT_EQ(find_note(vault, "aaaaaa")->body, "new");
  EXPECT_FALSE(job.take());  // taken once
}

TEST_F(NoteSaveJobTest, AReadThatFailsWritesNothing) {
  NoteSaveJob job;
  ASSERT_TRUE(job.start(request_for("typed")));
  auto done = job.wait();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->stage, NoteSaveStage::read);
  ASSERT_FALSE(done->result);
  EXPECT_EQ(done->result.error().kind, ErrorKind::not_found);
  EXPECT_FALSE(fs::exists(folder.path() / kName));

  // A note another program wrote a moment ago may be the first part of a
  // longer write: it is not taken as the base, and nothing is written over
  // it until it rests.
  const std::string first_part = "---\ncreated: 2026-03-14T09:00:00.000Z\n---\nnewest line\n";
  write_file(folder.path() / kName, first_part);
  ASSERT_TRUE(job.start(request_for("typed")));
  done = job.wait();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->stage, NoteSaveStage::read);
  ASSERT_FALSE(done->result);
  EXPECT_EQ(done->result.error().kind, ErrorKind::parse);
  EXPECT_EQ(testing::read_file(folder.path() / kName), first_part);
}

TEST_F(NoteSaveJobTest, WithoutABaseTheTypingMergesFromWhatTheEditorShowed) {
  // The editor showed the first part of an outside write; the whole of it
  // is on disk by the time the save runs.
  write_rested_note("---\ncreated: 2026-03-14T09:00:00.000Z\n---\none\ntwo\nthree\n");
  NoteSaveRequest request = request_for("typed first\none");
  request.shown = find_note(vault, "aaaaaa").value();
  request.shown->body = "one";
  NoteSaveDone done = run_note_save(request);
  ASSERT_TRUE(done.result) << done.result.error().message;
  EXPECT_EQ(done.result->outcome, NoteSaveOutcome::merged);
  EXPECT_EQ(find_note(vault, "aaaaaa")->body, "typed first\none\ntwo\nthree");

  // What the editor showed is what is on disk: the typing is saved as is.
  request = request_for("typed first\none\ntwo\nthree\nlast");
  request.shown = find_note(vault, "aaaaaa").value();
  done = run_note_save(request);
  ASSERT_TRUE(done.result) << done.result.error().message;
  EXPECT_EQ(done.result->outcome, NoteSaveOutcome::saved);
  EXPECT_EQ(find_note(vault, "aaaaaa")->body, "typed first\none\ntwo\nthree\nlast");
}

TEST_F(NoteSaveJobTest, ASaveInFlightIsFinishedWhenTheJobGoes) {
  write_rested_note("---\ncreated: 2026-03-14T09:00:00.000Z\n---\nold\n");
  {
    NoteSaveJob job;
    ASSERT_TRUE(job.start(request_for("last words")));
  }
  EXPECT_EQ(find_note(vault, "aaaaaa")->body, "last words");
}

NoteRecord with_flags(NoteRecord record, bool pin, bool archived) {
  record.note.pin = pin;
  record.note.archived = archived;
  return record;
}

TEST_F(NoteSaveJobTest, WritesLandInTheOrderQueuedOffTheCallersThread) {
  write_file(folder.path() / kName, "---\ncreated: 2026-03-14T09:00:00.000Z\n---\nold\n");
  const NoteRecord listed = *find_note(vault, "aaaaaa");
  std::latch held(1);
  std::atomic<std::thread::id> writer;
  NoteSaveJob job({}, [&] {
    held.wait();
    writer = std::this_thread::get_id();
  });
  // Queued while the thread is held: nothing is on disk until it goes on.
  const auto first = job.queue({vault, {with_flags(listed, true, false)}, {}});
  const auto second = job.queue({vault, {with_flags(listed, true, true)}, {}});
  EXPECT_LT(first, second);
  EXPECT_TRUE(job.writes_pending());
  EXPECT_FALSE(find_note(vault, "aaaaaa")->note.pin);
  EXPECT_TRUE(job.take_writes().empty());
  held.count_down();
  const std::vector<NoteWriteDone> done = job.wait_writes();
  ASSERT_EQ(done.size(), 2u);
  EXPECT_EQ(done[0].ticket, first);
  EXPECT_EQ(done[1].ticket, second);
  EXPECT_TRUE(done[0].result && done[1].result);
  EXPECT_FALSE(job.writes_pending());
  EXPECT_NE(writer.load(), std::this_thread::get_id());
  const NoteRecord now = *find_note(vault, "aaaaaa");
  EXPECT_TRUE(now.note.pin && now.note.archived);  // the later write won
  // An editor save queued behind a batch goes over the batch's write.
  (void)job.queue({vault, {with_flags(now, false, true)}, {}});
  ASSERT_TRUE(job.start(request_for("typed")));
  ASSERT_TRUE(job.wait());
  EXPECT_EQ(job.wait_writes().size(), 1u);
  const NoteRecord last = *find_note(vault, "aaaaaa");
  EXPECT_EQ(last.body, "typed");
  EXPECT_FALSE(last.note.pin);
}

TEST_F(NoteSaveJobTest, ABatchThatFailsPutsBackWhatItWrote) {
  write_file(folder.path() / kName, "---\ncreated: 2026-03-14T09:00:00.000Z\n---\nold\n");
  const NoteRecord listed = *find_note(vault, "aaaaaa");
  NoteRecord stray = listed;
  stray.file_name = "2026-03-14-bbbbbb.md";  // does not carry its id: refused
  NoteSaveJob job;
  (void)job.queue({vault, {with_flags(listed, true, false), stray}, {listed, listed}});
  const std::vector<NoteWriteDone> done = job.wait_writes();
  ASSERT_EQ(done.size(), 1u);
  ASSERT_FALSE(done[0].result);
  EXPECT_EQ(done[0].result.error().kind, ErrorKind::invalid_input);
  EXPECT_FALSE(find_note(vault, "aaaaaa")->note.pin);
  EXPECT_FALSE(fs::exists(folder.path() / stray.file_name));
}

TEST_F(NoteSaveJobTest, QueuedWritesAreFinishedWhenTheJobGoes) {
  write_file(folder.path() / kName, "---\ncreated: 2026-03-14T09:00:00.000Z\n---\nold\n");
  const NoteRecord listed = *find_note(vault, "aaaaaa");
  {
    NoteSaveJob job;
    for (int i = 0; i < 5; ++i)
      (void)job.queue({vault, {with_flags(listed, i % 2 == 0, false)}, {}});
  }
  EXPECT_TRUE(find_note(vault, "aaaaaa")->note.pin);
}

NoteWriteBatch batch_of(const Vault& vault, NoteWriteKind kind, std::vector<NoteRecord> records) {
  NoteWriteBatch batch{vault, std::move(records), {}};
  batch.kind = kind;
  return batch;
}

// A new note is listed before it is written: the record made first is the
// one that lands, unless its id was taken meanwhile.
TEST_F(NoteSaveJobTest, ANewNoteLandsAsItWasListedOrUnderAFreshIdWhenItsIdWasTaken) {
  for (const bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "id taken" : "id free");
    NewNote input;
    input.body = "fresh";
    input.section = "Errands";
    const NoteRecord listed = new_note_record(input);
    EXPECT_FALSE(fs::exists(folder.path() / listed.file_name));  // nothing written yet
    if (taken) write_file(folder.path() / ("2026-01-01-" + listed.note.id + ".md"), "theirs\n");
    NoteWriteBatch batch = batch_of(vault, NoteWriteKind::create, {listed});
    batch.input = input;
    NoteSaveJob job;
    (void)job.queue(std::move(batch));
    const std::vector<NoteWriteDone> done = job.wait_writes();
    ASSERT_EQ(done.size(), 1u);
    ASSERT_TRUE(done[0].result);
    ASSERT_EQ(done[0].records.size(), 1u);
    const NoteRecord& written = done[0].records[0];
    EXPECT_EQ(written.note.id == listed.note.id, !taken);
    EXPECT_EQ(written.note.created, listed.note.created);
    EXPECT_EQ(written.note.section, "Errands");
    const auto found = find_note(vault, written.note.id);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->body, "fresh");
    EXPECT_EQ(found->file_name, written.file_name);
  }
}

TEST_F(NoteSaveJobTest, ANewNoteThatCannotBeWrittenIsReported) {
  NewNote input;
  input.body = "fresh";
  // The attachments folder holds a new note's id: a file in its place
  // leaves none to be had.
  fs::remove_all(folder.path() / "attachments");
  write_file(folder.path() / "attachments", "not a folder");
  NoteWriteBatch batch = batch_of(vault, NoteWriteKind::create, {new_note_record(input)});
  batch.input = input;
  const NoteWriteDone done = run_note_writes(batch);
  EXPECT_FALSE(done.result);
  EXPECT_TRUE(vault_list_notes(vault)->empty());
}

TEST_F(NoteSaveJobTest, TrashAndRestoreMoveEveryNoteOrNone) {
  write_file(folder.path() / kName, "---\ncreated: 2026-03-14T09:00:00.000Z\n---\nold\n");
  const NoteRecord listed = *find_note(vault, "aaaaaa");
  NoteRecord stray = listed;
  stray.note.id = "NOT AN ID";  // refused before anything moves
  NoteSaveJob job;
  // A failure part-way moves the first note back.
  (void)job.queue(batch_of(vault, NoteWriteKind::trash, {listed, stray}));
  std::vector<NoteWriteDone> done = job.wait_writes();
  ASSERT_EQ(done.size(), 1u);
  EXPECT_FALSE(done[0].result);
  EXPECT_TRUE(fs::exists(folder.path() / kName));

  (void)job.queue(batch_of(vault, NoteWriteKind::trash, {listed}));
  done = job.wait_writes();
  ASSERT_TRUE(done[0].result);
  EXPECT_FALSE(fs::exists(folder.path() / kName));
  EXPECT_TRUE(fs::exists(folder.path() / ".trash" / "aaaaaa" / kName));

  (void)job.queue(batch_of(vault, NoteWriteKind::restore, {listed, stray}));
  done = job.wait_writes();
  EXPECT_FALSE(done[0].result);
  EXPECT_FALSE(fs::exists(folder.path() / kName));  // put back in the trash

  (void)job.queue(batch_of(vault, NoteWriteKind::restore, {listed}));
  done = job.wait_writes();
  ASSERT_TRUE(done[0].result);
  EXPECT_EQ(find_note(vault, "aaaaaa")->body, "old");
  EXPECT_FALSE(fs::exists(folder.path() / ".trash" / "aaaaaa"));
}

TEST_F(NoteSaveJobTest, OnlyDueRemindersAreMarkedAndTheOutcomeNamesThem) {
  write_file(folder.path() / kName,
             "---\ncreated: 2026-03-14T09:00:00.000Z\ndue: 2026-03-14T10:00:00.000Z\n---\ndue\n");
  write_file(folder.path() / "2026-03-14-bbbbbb.md",
             "---\ncreated: 2026-03-14T09:00:00.000Z\ndue: 2999-03-14T10:00:00.000Z\n---\nlater\n");
  const NoteRecord due = *find_note(vault, "aaaaaa");
  NoteWriteBatch batch = batch_of(vault, NoteWriteKind::remind, {due, *find_note(vault, "bbbbbb")});
  batch.when = std::chrono::system_clock::now();
  const NoteWriteDone done = run_note_writes(batch);
  ASSERT_TRUE(done.result);
  ASSERT_EQ(done.records.size(), 1u);
  EXPECT_EQ(done.records[0].note.id, "aaaaaa");
  EXPECT_EQ(find_note(vault, "aaaaaa")->note.reminded, "2026-03-14T10:00:00.000Z");
  EXPECT_EQ(find_note(vault, "bbbbbb")->note.reminded, "");

  // A vault that cannot be read any more marks nothing and says so.
  fs::remove_all(folder.path());
  write_file(folder.path(), "not a folder");
  batch.records = {due};
  EXPECT_FALSE(run_note_writes(batch).result);
}

}  // namespace
}  // namespace kiv::core
