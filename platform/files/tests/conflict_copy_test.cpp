#include "files/conflict_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "files/atomic_write.h"
#include "files/file_stamp.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::files {
namespace {

namespace fs = std::filesystem;
using testkit::read_file;
using testkit::TempFolder;

TEST(ConflictCopy, TakesTheFirstFreeNameAndNeverReplacesAFile) {
  TempFolder folder;
  const fs::path note = folder.write("2026-03-14-k3x9q2.md", "theirs", 0640);
  EXPECT_EQ(conflict_copy_name(note, 3), folder.path() / "2026-03-14-k3x9q2 (conflict 3).md");
  EXPECT_EQ(conflict_copy_name(folder.path() / "plan", 1), folder.path() / "plan (conflict 1)");

  auto first = write_conflict_copy(note, "mine");
  ASSERT_TRUE(first) << first.error().message;
  EXPECT_EQ(*first, conflict_copy_name(note, 1));
  // Someone else's file, or a link, in the next place is skipped, not written.
  folder.write("2026-03-14-k3x9q2 (conflict 2).md", "not ours");
  fs::create_symlink(folder.path() / "elsewhere", conflict_copy_name(note, 3));
  auto next = write_conflict_copy(note, "mine again");
  ASSERT_TRUE(next) << next.error().message;
  EXPECT_EQ(*next, conflict_copy_name(note, 4));

  EXPECT_EQ(read_file(note), "theirs");
  EXPECT_EQ(read_file(*first), "mine");
  EXPECT_EQ(read_file(conflict_copy_name(note, 2)), "not ours");
  EXPECT_FALSE(fs::exists(folder.path() / "elsewhere"));
  EXPECT_EQ(read_file(*next), "mine again");
  // As private as the note, and writable by its owner; no temporary left.
  EXPECT_EQ(fs::status(*first).permissions(), fs::perms(0640));
  for (const auto& entry : fs::directory_iterator(folder.path()))
    EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
}

TEST(ConflictCopy, OfAGoneNoteIsPrivate) {
  TempFolder folder;
  auto copy = write_conflict_copy(folder.path() / "gone.md", "mine");
  ASSERT_TRUE(copy);
  EXPECT_EQ(fs::status(*copy).permissions(), fs::perms(0600));
  EXPECT_FALSE(fs::exists(folder.path() / "gone.md"));
}

// The change time tells apart what size and modification time cannot: a
// same-size rewrite whose time was put back (rsync -t, cp -p).
TEST(FileStamp, SeesASameSizeRewriteWithItsTimePutBack) {
  TempFolder folder;
  const fs::path file = folder.write("note.md", "first");
  const auto time = fs::last_write_time(file);
  const auto before = file_stamp(file);
  ASSERT_TRUE(before);
  testkit::write_file(file, "other");
  fs::last_write_time(file, time);
  const auto after = file_stamp(file);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->size, before->size);
  EXPECT_EQ(after->modified_seconds, before->modified_seconds);
  EXPECT_EQ(after->modified_nanoseconds, before->modified_nanoseconds);
  EXPECT_NE(*after, *before);
}

// The stamp a write gives is the one the next look sees: the rename moves
// the change time, so it is taken after the rename.
TEST(FileStamp, OfAnAtomicWriteMatchesTheFileAfterwards) {
  TempFolder folder;
  const fs::path file = folder.write("note.md", "old", 0600);
  for (int i = 0; i < 20; ++i) {
    auto written = i % 2 ? write_file_atomic_stamped(file, "new " + std::to_string(i))
                         : write_file_atomic_keeping_mode(file, "new " + std::to_string(i));
    ASSERT_TRUE(written);
    EXPECT_EQ(file_stamp(file), *written) << i;
  }
}

}  // namespace
}  // namespace kiv::files
