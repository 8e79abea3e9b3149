/*
 * Tests the thread that writes the index, first with small counting functions in place of the real
 * write, then through vaults on disk. A request marks work as due, the worker's thread runs the
 * write after a short delay, and flush waits for it and hands back its result. Destroying the
 * worker writes what is still pending. Counters and flags are atomic because the write function
 * runs on the worker's thread while the test reads them.
 */
#include "../src/index_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kiv-core/vault.h"
#include "temp_folder.h"

namespace kiv::core {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

TEST(IndexWorkerTest, ABurstOfRequestsCostsOneWrite) {
  std::atomic<int> writes = 0;
  IndexWorker worker([&]() -> Result<void> {
    ++writes;
    return {};
  });
  // All 200 requests have to arrive before the delayed write begins; they then share that one
  // write.
  for (int i = 0; i < 200; ++i) worker.request();
  ASSERT_TRUE(worker.flush());
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(worker.writes(), 1u);
  ASSERT_TRUE(worker.flush());  // nothing new asked for: nothing written
  EXPECT_EQ(writes, 1);
}

TEST(IndexWorkerTest, ARequestDuringAWriteGetsAWriteOfItsOwn) {
  std::atomic<int> writes = 0;
  std::atomic<bool> writing = false, release = false;
  IndexWorker worker([&]() -> Result<void> {
    // The two flags hold the first write open: "writing" tells the test that it has begun, and
    // "release" lets it end.
    writing = true;
    while (!release) std::this_thread::yield();
    ++writes;
    return {};
  });
  worker.request();
  while (!writing) std::this_thread::yield();
  worker.request();  // the running write began before it: it may miss it
  // This must come before flush, which would otherwise wait for a write that is itself waiting for
  // the flag.
  release = true;
  ASSERT_TRUE(worker.flush());
  EXPECT_EQ(writes, 2);
}

TEST(IndexWorkerTest, FlushGivesTheWritesErrorAndTheEndWritesWhatIsAsked) {
  std::atomic<int> writes = 0;
  {
    IndexWorker worker([&]() -> Result<void> {
      ++writes;
      return fail(ErrorKind::io, "disk full");
    });
    worker.request();
    auto flushed = worker.flush();
    ASSERT_FALSE(flushed);
    EXPECT_EQ(flushed.error().message, "disk full");
    // The failed write did not stop the worker: it still takes a new request, and its destructor
    // runs the second write before the count is read.
    worker.request();
  }  // gone with a request pending: it is written first, without the delay
  EXPECT_EQ(writes, 2);
}

// The id in the file name must match the one in the record, and the fixed times make two vaults
// produce the same index. The one-line body serves as the title in the index.
NoteRecord titled(std::string_view id, std::string_view title) {
  NoteRecord record;
  record.note.id = std::string(id);
  record.note.created = record.note.updated = "2026-03-14T09:00:00.000Z";
  record.file_name = "2026-03-14-" + std::string(id) + ".md";
  record.body = std::string(title);
  return record;
}

class BackgroundIndexTest : public ::testing::Test {
 protected:
  fs::path at(std::string_view name) const { return folder.path() / name; }
  TempFolder folder;
};

TEST_F(BackgroundIndexTest, SavesInABurstLeaveTheIndexAsAWriteAfterEachWould) {
  Vault vault = *open_vault(folder.path());
  // From here on a save asks the worker for an index write, so INDEX.md can be trusted only after
  // flush_index.
  write_index_in_background(vault);
  NoteRecord record = titled("aaaaaa", "first");
  for (int i = 0; i < 30; ++i) {
    record.body = "title " + std::to_string(i);
    ASSERT_TRUE(save_note(vault, record));
  }
  ASSERT_TRUE(save_note(vault, titled("bbbbbb", "other")));
  ASSERT_TRUE(flush_index(vault));
  const std::string written = read_file(at("INDEX.md"));

  // The same vault written by each save in turn, as without the thread.
  TempFolder plain;
  Vault reference = *open_vault(plain.path());
  // The record still holds the body of the last round, "title 29", so a single save here must
  // equal the end of the burst.
  ASSERT_TRUE(save_note(reference, record));
  ASSERT_TRUE(save_note(reference, titled("bbbbbb", "other")));
  EXPECT_EQ(written, read_file(plain.path() / "INDEX.md"));
  EXPECT_NE(written.find("- [title 29](./2026-03-14-aaaaaa.md)\n"), std::string::npos);
}

TEST_F(BackgroundIndexTest, AStaleIndexFromACrashIsMendedAtTheNextStart) {
  {
    Vault vault = *open_vault(folder.path());
    ASSERT_TRUE(save_note(vault, titled("aaaaaa", "kept")));
  }
  // The program wrote this note, then ended before its index line.
  write_file(at("2026-03-14-bbbbbb.md"),
             "---\ncreated: 2026-03-14T10:00:00.000Z\n---\nwritten before the crash\n");
  Vault vault = *open_vault(folder.path());
  // Opening a vault that already has an INDEX.md does not rebuild it, so the stale index is still
  // there.
  EXPECT_EQ(read_file(at("INDEX.md")).find("bbbbbb"), std::string::npos);
  // Starting the background writer asks for a write by itself: no save follows, yet the flush
  // brings the missing line in. The newer note, from 10:00, stands above the one from 09:00.
  write_index_in_background(vault);
  ASSERT_TRUE(flush_index(vault));
  EXPECT_EQ(read_file(at("INDEX.md")), std::string(kIndexHeader) +
                                           "- [written before the crash](./2026-03-14-bbbbbb.md)\n"
                                           "- [kept](./2026-03-14-aaaaaa.md)\n");
}

TEST_F(BackgroundIndexTest, TheLastCopyOfTheVaultWritesWhatIsAsked) {
  {
    Vault vault = *open_vault(folder.path());
    write_index_in_background(vault);
    // This finishes the write asked for at the start, so the line expected below can come only
    // from the save through the copy.
    ASSERT_TRUE(flush_index(vault));
    // Both copies share one worker. It ends when the last of them goes, at the closing brace, and
    // writes the pending index then.
    Vault copy = vault;
    ASSERT_TRUE(save_note(copy, titled("aaaaaa", "last words")));
  }
  EXPECT_NE(read_file(at("INDEX.md")).find("- [last words]"), std::string::npos);
}

}  // namespace
}  // namespace kiv::core
