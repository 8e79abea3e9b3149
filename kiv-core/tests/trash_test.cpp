/*
 * Moves a note into the vault's .trash folder, brings it back and hands the trash over to the
 * desktop, checking the files on disk after each step. trash_note and restore_note work from the
 * same NoteRecord, whose id names the folder inside .trash, so the record found in SetUp serves
 * for both directions. empty_vault_trash then passes such folders on to the desktop's trash.
 */
#include "kiv-core/trash.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "temp_folder.h"

namespace kiv::core {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

class TrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root());
    // The folder must exist before it is opened, and the note is written only afterwards, so
    // find_note has to notice a file that arrived later.
    vault = *open_vault(root());
    write_file(root() / "2026-03-14-k3x9qa.md", "---\ntags: [a]\n---\nKeep me\n");
    record = *find_note(vault, "k3x9qa");
  }
  fs::path root() const { return folder.path() / "vault"; }

  TempFolder folder;
  Vault vault;
  NoteRecord record;
};

TEST_F(TrashTest, MovesANoteAndItsAttachmentsOutAndBackExactly) {
  fs::create_directories(root() / "attachments/k3x9qa");
  write_file(root() / "attachments/k3x9qa/1-abcdef.png", "png");
  // Kept to show that a trip through the trash leaves the note's modification time as it was.
  auto time = fs::last_write_time(root() / "2026-03-14-k3x9qa.md");
  ASSERT_TRUE(trash_note(vault, record));
  EXPECT_FALSE(fs::exists(root() / "2026-03-14-k3x9qa.md"));
  EXPECT_EQ(read_file(root() / ".trash/k3x9qa/2026-03-14-k3x9qa.md"),
            "---\ntags: [a]\n---\nKeep me\n");
  EXPECT_EQ(read_file(root() / ".trash/k3x9qa/files/1-abcdef.png"), "png");
  EXPECT_EQ(read_file(root() / "INDEX.md").find("k3x9qa"), std::string::npos);

  ASSERT_TRUE(restore_note(vault, record));
  EXPECT_FALSE(fs::exists(root() / ".trash/k3x9qa"));
  EXPECT_EQ(fs::last_write_time(root() / "2026-03-14-k3x9qa.md"), time);
  EXPECT_EQ(read_file(root() / "attachments/k3x9qa/1-abcdef.png"), "png");
  EXPECT_NE(read_file(root() / "INDEX.md").find("- [Keep me](./2026-03-14-k3x9qa.md) `a`"),
            std::string::npos);
}

TEST_F(TrashTest, HandlesNotesWithoutAttachmentsAndRepeatedTrashing) {
  // Leftovers of an earlier trashing under the same id. If they were merged with the new contents,
  // restoring would give the note stale.png as an attachment it never had.
  fs::create_directories(root() / ".trash/k3x9qa/files");
  write_file(root() / ".trash/k3x9qa/files/stale.png", "old");
  ASSERT_TRUE(trash_note(vault, record));
  EXPECT_FALSE(fs::exists(root() / ".trash/k3x9qa/files"));  // the older trash folder was replaced
  ASSERT_TRUE(restore_note(vault, record));
  EXPECT_FALSE(fs::exists(root() / "attachments/k3x9qa"));

  ASSERT_TRUE(trash_note(vault, record));
  fs::remove(root() / ".trash/k3x9qa/2026-03-14-k3x9qa.md");
  EXPECT_TRUE(restore_note(vault, record));  // what is gone counts as restored
  EXPECT_FALSE(fs::exists(root() / ".trash/k3x9qa"));
}

TEST_F(TrashTest, RefusesBadIdsBeforeMovingAnything) {
  // Upper case, five characters, path characters and an empty text. "../x12" has the right length
  // of six, so length alone would let it through, and as a folder name it would lead out of
  // .trash.
  for (const char* id : {"ABC123", "abc12", "../x12", ""}) {
    NoteRecord bad = record;
    bad.note.id = id;
    EXPECT_EQ(trash_note(vault, bad).error(), (Error{ErrorKind::invalid_input, "bad kiv id"}))
        << id;
    EXPECT_EQ(restore_note(vault, bad).error().message, "bad kiv id");
  }
  EXPECT_TRUE(fs::exists(root() / "2026-03-14-k3x9qa.md"));
}

TEST_F(TrashTest, EmptyingHandsNoteFoldersToTheDesktopTrash) {
  EXPECT_EQ(empty_vault_trash(vault).error().kind, ErrorKind::not_found);
  // GIO reads these once per process, on its first use.
  testing::ScopedEnv data("XDG_DATA_HOME", (folder.path() / "data").c_str());
  testing::ScopedEnv home("HOME", folder.path().c_str());
  ASSERT_TRUE(trash_note(vault, record));
  // Neither this folder, whose name is no note id, nor the loose file below is handed over; both
  // must still be there afterwards.
  fs::create_directories(root() / ".trash/notes-old");
  write_file(root() / ".trash/x.txt", "x");
  ASSERT_TRUE(empty_vault_trash(vault));
  EXPECT_FALSE(fs::exists(root() / ".trash/k3x9qa"));
  EXPECT_TRUE(fs::exists(root() / ".trash/notes-old"));
  EXPECT_TRUE(fs::exists(root() / ".trash/x.txt"));
  EXPECT_EQ(read_file(folder.path() / "data/Trash/files/k3x9qa/2026-03-14-k3x9qa.md"),
            "---\ntags: [a]\n---\nKeep me\n");
  std::string info = read_file(folder.path() / "data/Trash/info/k3x9qa.trashinfo");
  EXPECT_NE(info.find("Path=" + (root() / ".trash/k3x9qa").string()), std::string::npos) << info;
}

}  // namespace
}  // namespace kiv::core
