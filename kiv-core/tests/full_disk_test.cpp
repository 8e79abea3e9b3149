// A vault on a tiny tmpfs, filled up: saving must fail cleanly and lose
// nothing. Needs the right to mount (root in CI); skipped otherwise.

#include <gtest/gtest.h>
#include <sys/mount.h>

#include "kiv-core/note_save.h"
#include "kiv-core/vault.h"
#include "temp_folder.h"

namespace kiv::core {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

class FullDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root());
    if (::mount("tmpfs", root().c_str(), "tmpfs", 0, "size=128k") != 0)
      GTEST_SKIP() << "cannot mount a tmpfs here";
    mounted = true;
  }
  void TearDown() override {
    if (mounted) ::umount2(root().c_str(), MNT_DETACH);
  }
  fs::path root() const { return folder.path() / "vault"; }

  testing::TempFolder folder;
  bool mounted = false;
};

TEST_F(FullDiskTest, SavingOnAFullDiskFailsAndKeepsTheOldNote) {
  auto vault = open_vault(root());
  ASSERT_TRUE(vault) << vault.error().message;
  NewNote input;
  input.body = "Small note";
  auto record = create_note(*vault, input);
  ASSERT_TRUE(record);
  std::string before = read_file(root() / record->file_name);

  {  // fill the disk
    std::ofstream filler(root() / "filler", std::ios::binary);
    std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  NoteRecord bigger = *record;
  bigger.body = std::string(64 * 1024, 'b');
  auto saved = save_note(*vault, bigger);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().message, "No space left on device");
  EXPECT_EQ(read_file(root() / record->file_name), before);
  for (const auto& entry : fs::directory_iterator(root()))
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
  auto listed = vault_list_notes(*vault);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0]->body, "Small note");
}

// An editor's guarded save fails the same way: an io error saying the disk
// is full, the note and its base as they were, nothing left behind.
TEST_F(FullDiskTest, AGuardedSaveOnAFullDiskFailsAndChangesNothing) {
  auto vault = open_vault(root());
  ASSERT_TRUE(vault) << vault.error().message;
  NewNote input;
  input.body = "Small note";
  auto record = create_note(*vault, input);
  ASSERT_TRUE(record);
  auto base = read_note_base(*vault, record->file_name);
  ASSERT_TRUE(base) << base.error().message;
  {
    std::ofstream filler(root() / "filler", std::ios::binary);
    std::string block(4096, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  NoteRecord bigger = base->record;
  bigger.body = std::string(64 * 1024, 'b');
  auto saved = save_note_over(*vault, *base, bigger);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind, ErrorKind::io);
  EXPECT_EQ(saved.error().message, "No space left on device");
  EXPECT_EQ(read_file(root() / record->file_name), base->file_text);
  for (const auto& entry : fs::directory_iterator(root()))
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
}

}  // namespace
}  // namespace kiv::core
