#include "kiv-core/note_save_job.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

#include "temp_folder.h"

namespace kiv::core {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_file;

class NoteSaveJobTest : public ::testing::Test {
 protected:
  NoteSaveRequest request_for(std::string text) {
    return NoteSaveRequest{vault, std::nullopt, kName, std::move(text), "2026-03-14T10:00:00.000Z"};
  }
  static constexpr const char* kName = "2026-03-14-aaaaaa.md";
  TempFolder folder;
  Vault vault = *open_vault(folder.path());
};

TEST_F(NoteSaveJobTest, SavesOneAtATimeAndHandsTheOutcomeBack) {
  write_file(folder.path() / kName, "---\ncreated: 2026-03-14T09:00:00.000Z\n---\nold\n");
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
}

TEST_F(NoteSaveJobTest, ASaveInFlightIsFinishedWhenTheJobGoes) {
  write_file(folder.path() / kName, "---\ncreated: 2026-03-14T09:00:00.000Z\n---\nold\n");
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

}  // namespace
}  // namespace kiv::core
