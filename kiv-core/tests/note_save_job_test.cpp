#include "kiv-core/note_save_job.h"

#include <gtest/gtest.h>

#include <atomic>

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

}  // namespace
}  // namespace kiv::core
