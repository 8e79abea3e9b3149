// Files in the vault or the settings place that are no plain note: FIFOs,
// links to devices, huge or unreadable files. None may hang, crash or take
// other notes with it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "kiv-core/settings.h"
#include "kiv-core/vault.h"
#include "temp_folder.h"

namespace kiv::core {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

// The name has the shape the listing takes for a note: a date, a six-character id and .md. This
// note is the healthy one that must stay listed beside the bad files.
constexpr std::string_view kGood = "2026-03-14-aaaaaa.md";

// A failed listing is recorded with EXPECT, since ASSERT cannot be used in a function that returns
// a value. The empty fallback list then lets the caller go on to its own comparison.
std::vector<std::string> listed(const Vault& vault) {
  auto notes = vault_list_notes(vault);
  EXPECT_TRUE(notes) << notes.error().message;
  std::vector<std::string> names;
  for (const NoteRef& note : notes.value_or(std::vector<NoteRef>{}))
    names.push_back(note->file_name);
  return names;
}

// Opening a FIFO for reading blocks until some process opens it for writing, and none does here,
// so code that opens it carelessly waits without end. The ASSERT leaves only this helper, not the
// test that called it.
void make_fifo(const fs::path& path) {
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << path;
}

class HostileVault : public ::testing::Test {
 protected:
  fs::path at(std::string_view name) const { return folder.path() / name; }
  void write_good_note() const {
    write_file(at(kGood), "---\ncreated: 2026-03-14T09:00:00.000Z\n---\ngood\n");
  }
  TempFolder folder;
};

// A FIFO used to block the listing for ever, and with it the opening of a
// vault without INDEX.md.
TEST_F(HostileVault, FifosAndDeviceLinksAreSkippedWithoutBlocking) {
  write_good_note();
  make_fifo(at("2026-03-14-ffffff.md"));
  // The two devices fail in different ways: /dev/zero never reaches an end, so reading it whole
  // would not finish, while /dev/null ends at once and could pass for an empty note.
  fs::create_symlink("/dev/zero", at("2026-03-14-zzzzzz.md"));
  fs::create_symlink("/dev/null", at("2026-03-14-nnnnnn.md"));
  ::testing::internal::CaptureStderr();
  // The vault is opened inside the capture because opening may already list the notes, and a note
  // named once is not named again by later listings.
  auto vault = open_vault(folder.path());
  ASSERT_TRUE(vault) << vault.error().message;
  EXPECT_EQ(listed(*vault), std::vector<std::string>{std::string(kGood)});
  // The test never writes INDEX.md itself, so finding the good note there shows that opening built
  // the index in spite of the bad entries.
  EXPECT_NE(read_file(at("INDEX.md")).find(kGood), std::string::npos);
  const std::string said = ::testing::internal::GetCapturedStderr();
  // The line break at the end is part of the search, so the reason must end the line with nothing
  // after it.
  EXPECT_NE(said.find("kiv: " + at("2026-03-14-ffffff.md").string() +
                      ": unreadable: not a regular file\n"),
            std::string::npos)
      << said;
  // A device is outside the vault too, and links there are never followed.
  EXPECT_NE(said.find("kiv: " + at("2026-03-14-zzzzzz.md").string() +
                      ": not listed: a link to a file outside the vault\n"),
            std::string::npos)
      << said;
}

TEST_F(HostileVault, AFifoInTheIndexPlaceIsReplacedNotRead) {
  write_good_note();
  // With something already in the index place, opening need not build an index, so the explicit
  // write_index below is what has to replace the FIFO.
  make_fifo(at("INDEX.md"));
  auto vault = open_vault(folder.path());
  ASSERT_TRUE(vault) << vault.error().message;
  ASSERT_TRUE(write_index(*vault));
  // Success from write_index is not enough: bytes written into a FIFO would leave it a FIFO. The
  // type is checked first, then the content.
  EXPECT_TRUE(fs::is_regular_file(at("INDEX.md")));
  EXPECT_NE(read_file(at("INDEX.md")).find(kGood), std::string::npos);
}

// An 8 GB sparse note used to abort the program on bad_alloc.
TEST_F(HostileVault, HugeNotesAreRefusedWithAReasonAndOthersStay) {
  write_good_note();
  const fs::path huge = at("2026-03-14-hhhhhh.md");
  write_file(huge, "---\ncreated: 2026-03-14T10:00:00.000Z\n---\nhuge\n");
  // 8ull << 30 is 8,589,934,592 bytes. Growing the file keeps the valid front matter at its start,
  // so its size is the one reason to refuse it.
  fs::resize_file(huge, 8ull << 30);
  ::testing::internal::CaptureStderr();
  auto vault = open_vault(folder.path());
  ASSERT_TRUE(vault);
  EXPECT_EQ(listed(*vault), std::vector<std::string>{std::string(kGood)});
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find(huge.string() + ": unreadable: larger than 32 MiB"), std::string::npos)
      << said;
}

// A note too large to be listed is never written, so none drops out of the list.
TEST_F(HostileVault, RefusesToSaveANoteTooLargeToList) {
  auto vault = open_vault(folder.path());
  ASSERT_TRUE(vault);
  NewNote input;
  // The body alone fills the limit, so the front matter written above it takes the file over.
  input.body = std::string(kMaxNoteFileBytes, 'x');
  auto created = create_note(*vault, input);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message, "note larger than 32 MiB");
  EXPECT_TRUE(listed(*vault).empty());
  // A refused note leaves no attachment folder behind. is_empty throws for a missing path, so
  // attachments/ itself has to exist too.
  EXPECT_TRUE(fs::is_empty(at("attachments")));

  input.body = "small";
  created = create_note(*vault, input);
  ASSERT_TRUE(created) << created.error().message;
  NoteRecord record = *created;
  // The same limit must hold for a note that is already on disk, not only for a new one.
  record.body = std::string(kMaxNoteFileBytes, 'y');
  EXPECT_EQ(save_note(*vault, record).error().message, "note larger than 32 MiB");
  ASSERT_EQ(listed(*vault).size(), 1u);
  // The refused save left the old file alone: the listing still gives the small body. The size is
  // asserted first, so that index 0 exists.
  EXPECT_EQ(vault_list_notes(*vault).value()[0]->body, "small");
}

// Each unreadable note is named once when it becomes unreadable, not on
// every listing; mending it and breaking it again names it again.
TEST_F(HostileVault, UnreadableNotesAreReportedOnceWithTheReason) {
  write_good_note();
  const fs::path bad = at("2026-03-14-bbbbbb.md");
  write_file(bad, "---\npin: true\npin: false\n---\nduplicate key\n");
  // The three characters of "x: " come before the brackets, so the 128th bracket stands at column
  // 131. With the mapping around them it opens level 129, one more than allowed.
  std::string deep = "---\nx: " + std::string(200, '[') + std::string(200, ']') + "\n---\n";
  write_file(at("2026-03-14-dddddd.md"), deep);
  ::testing::internal::CaptureStderr();
  auto vault = open_vault(folder.path());
  ASSERT_TRUE(vault);
  EXPECT_EQ(listed(*vault).size(), 1u);
  // The second listing meets the same two bad notes again and must add nothing to the captured
  // text.
  EXPECT_EQ(listed(*vault).size(), 1u);
  std::string said = ::testing::internal::GetCapturedStderr();
  // One line break for each bad file, over the opening and both listings together.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
  EXPECT_NE(said.find("kiv: " + bad.string() +
                      ": unreadable: front matter: line 2, column 1: duplicate key \"pin\"\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("2026-03-14-dddddd.md: unreadable: front matter: line 1, column 131: "
                      "nesting deeper than 128 levels"),
            std::string::npos)
      << said;

  write_file(bad, "---\npin: true\n---\nmended\n");
  // This listing has to come between mending and breaking: it is where the vault sees the note
  // readable again, which makes the next failure a new one.
  EXPECT_EQ(listed(*vault).size(), 2u);
  write_file(bad, "---\npin: [\n---\nbroken again\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(listed(*vault).size(), 1u);
  said = ::testing::internal::GetCapturedStderr();
  // Just the note that broke again is named. The deeply nested one is still unreadable but was
  // reported before, so it stays silent.
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find(bad.string()), std::string::npos) << said;
}

TEST_F(HostileVault, NotesWithoutReadPermissionAreReported) {
  // Permission bits do not stop root, so the note would be readable and the expected report would
  // not come.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  write_good_note();
  const fs::path locked = at("2026-03-14-llllll.md");
  // Text without front matter is a valid note, so the missing permission is the only thing wrong
  // with this file.
  write_file(locked, "locked\n");
  fs::permissions(locked, fs::perms::none);
  ::testing::internal::CaptureStderr();
  auto vault = open_vault(folder.path());
  ASSERT_TRUE(vault);
  EXPECT_EQ(listed(*vault).size(), 1u);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find(": unreadable: Permission denied"),
            std::string::npos);
}

class HostileSettings : public ::testing::Test {
 protected:
  fs::path path() const { return folder.path() / "settings.json"; }
  TempFolder folder;
};

// A FIFO in the settings place used to hang start-up.
TEST_F(HostileSettings, AFifoIsDamagedSettingsAndIsNeverWrittenOver) {
  make_fifo(path());
  LoadedSettings loaded = load_settings(path());
  EXPECT_TRUE(loaded.damaged);
  // The flag from loading is handed on to saving, which then refuses. A caller that passed false
  // here would lose this protection.
  EXPECT_FALSE(save_settings(loaded.settings, path(), loaded.damaged));
  // symlink_status looks at the entry itself without following links or opening it, so the check
  // cannot block.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path())));
}

TEST_F(HostileSettings, DeepNestingIsDamagedNotACrash) {
  // A reader that calls itself for each level could run out of stack at 100,000 levels. The vault
  // path stands before the nested value.
  write_file(path(), R"({"vaultPath":"/srv/notes","x":)" + std::string(100'000, '[') +
                         std::string(100'000, ']') + "}");
  LoadedSettings loaded = load_settings(path());
  EXPECT_TRUE(loaded.damaged);
  // Damaged does not mean empty: the vault path is still recovered, so the user's folder is not
  // forgotten.
  EXPECT_EQ(loaded.settings.vault_path, "/srv/notes");
}

// 80,000 unknown keys used to take most of a minute to read.
TEST_F(HostileSettings, ManyUnknownKeysSurviveInOrder) {
  std::string text = "{";
  for (int i = 0; i < 80'000; ++i)
    text += "\"u" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // Each generated pair ends in a comma, so one last known key is needed to close the object as
  // valid JSON.
  write_file(path(), text + R"("theme":"ink"})");
  LoadedSettings loaded = load_settings(path());
  ASSERT_FALSE(loaded.damaged);
  EXPECT_EQ(loaded.settings.light_theme, "ink");
  // The count is exact because "theme" is a known key: it goes to light_theme and must not turn up
  // among the extras.
  ASSERT_EQ(loaded.settings.extra.size(), 80'000u);
  EXPECT_EQ(loaded.settings.extra.begin().key(), "u0");
  EXPECT_EQ(loaded.settings.extra["u79999"], 79'999);
  ASSERT_TRUE(save_settings(loaded.settings, path(), false));
  // Reading back what was just saved must give equal extras, so a save loses no key that the
  // program does not know.
  EXPECT_EQ(load_settings(path()).settings.extra, loaded.settings.extra);
}

}  // namespace
}  // namespace kiv::core
