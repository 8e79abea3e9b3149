/*
 * Exercises atomic replacement of files, the naming of temporary files and the sweep that clears
 * stale ones, all on real files in temporary folders. The write tests look at three things: the
 * bytes that end up in the target, its permission bits, and the folder listing, which must show no
 * leftover temporary file. Failures are provoked with real obstacles, such as a directory in the
 * target's place or a missing parent, rather than with mocks.
 */
#include "files/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <regex>
#include <vector>

#include "testkit_temp_folder/temp_folder.h"

namespace kiv::files {
namespace {

namespace fs = std::filesystem;
using testkit::TempFolder;

// Directory order is unspecified, so the names are sorted to make the comparisons below stable.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(TempFilePath, IsAHiddenSiblingWithSixteenHexDigits) {
  // The number is padded with zeros to 16 digits, the length the sweep insists on; a shorter one
  // would never be cleaned up.
  EXPECT_EQ(temp_file_path("notes/2026-03-14-k3x9q2.md", 0x00c1f2e3d4b5a697ULL),
            fs::path("notes/.2026-03-14-k3x9q2.md.00c1f2e3d4b5a697.tmp"));
  EXPECT_EQ(temp_file_path("INDEX.md", 1), fs::path(".INDEX.md.0000000000000001.tmp"));
  // A name that is not valid UTF-8 is replaced by "file". The sweep refuses invalid UTF-8, so
  // keeping the raw bytes would put the temporary file out of its reach.
  EXPECT_EQ(temp_file_path("/v/\xFF\xFE.md", 2), fs::path("/v/.file.0000000000000002.tmp"));
  // A trailing slash leaves an empty file name, which gets the same substitute.
  EXPECT_EQ(temp_file_path("/v/", 3), fs::path("/v/.file.0000000000000003.tmp"));
}

TEST(WriteFileAtomic, WritesThroughATempFileThatIsRenamedOverTheTarget) {
  TempFolder folder;
  fs::path notes = folder.path() / "notes";
  fs::create_directory(notes);
  fs::path target = notes / "2026-03-14-k3x9q2.md";
  testkit::write_file(target, "old");

  // The watch begins after the old target was written, so the queue holds only what
  // write_file_atomic does. Being non-blocking, an empty queue makes the read return -1; the loop
  // is then skipped and the count check fails instead of the test hanging.
  int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  inotify_add_watch(watch, notes.c_str(), IN_CREATE | IN_MOVED_FROM | IN_MOVED_TO);
  ::mode_t old_mask = ::umask(022);
  ASSERT_TRUE(write_file_atomic(target, "new content\n"));
  ::umask(old_mask);

  alignas(inotify_event) char buffer[4096];
  ssize_t length = ::read(watch, buffer, sizeof buffer);
  ::close(watch);
  std::vector<std::pair<uint32_t, std::string>> events;
  for (ssize_t at = 0; at < length;) {
    auto* event = reinterpret_cast<inotify_event*>(buffer + at);
    events.emplace_back(event->mask, event->name);
    // len includes the padding after the name, so this lands on the next event's header.
    at += sizeof(inotify_event) + event->len;
  }
  // One create and the two halves of one rename. A write straight into the target would raise none
  // of these, and a second temporary file would add to the count.
  ASSERT_EQ(events.size(), 3u);
  const std::regex temp_name(R"(\.2026-03-14-k3x9q2\.md\.[0-9a-f]{16}\.tmp)");
  EXPECT_EQ(events[0].first, uint32_t{IN_CREATE});
  EXPECT_TRUE(std::regex_match(events[0].second, temp_name)) << events[0].second;
  // The file moved away must be the very one that was created, so the random part of the name is
  // compared with the first event.
  EXPECT_EQ(events[1], std::make_pair(uint32_t{IN_MOVED_FROM}, events[0].second));
  EXPECT_EQ(events[2], std::make_pair(uint32_t{IN_MOVED_TO}, std::string("2026-03-14-k3x9q2.md")));

  EXPECT_EQ(testkit::read_file(target), "new content\n");
  EXPECT_EQ(names_in(notes), std::vector<std::string>{"2026-03-14-k3x9q2.md"});
  // The umask was 022 during the write: 0666 without those bits is 0644.
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0644));
}

TEST(WriteFileAtomic, LeavesTheTargetAndNoTempFileWhenTheRenameFails) {
  TempFolder folder;
  fs::path target = folder.path() / "INDEX.md";
  // A file cannot be renamed over a directory, so the write gets as far as its last step and fails
  // there, when the temporary file already exists and has to be removed.
  fs::create_directory(target);
  testkit::write_file(target / "inside", "kept");
  auto result = write_file_atomic(target, "bytes");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "Is a directory");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"INDEX.md"});
  EXPECT_EQ(testkit::read_file(target / "inside"), "kept");
}

TEST(WriteFileAtomic, ReportsAMissingFolder) {
  TempFolder folder;
  auto result = write_file_atomic(folder.path() / "missing" / "x.md", "bytes");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::not_found);
  EXPECT_EQ(result.error().message, "No such file or directory");
  // With the parent present the same call succeeds and turns "missing" into a regular file. The
  // next write then fails for another reason: a path component exists but is not a folder.
  auto through_file = write_file_atomic(folder.path() / "missing", "x");
  ASSERT_TRUE(through_file);
  EXPECT_FALSE(write_file_atomic(folder.path() / "missing" / "x.md", "bytes"));
}

TEST(SweepTempFiles, DeletesOnlyStaleTempFilesOfTheFolderItself) {
  TempFolder folder;
  const fs::path& vault = folder.path();
  fs::create_directory(vault / "attachments");
  fs::create_directory(vault / ".d.0123456789abcdef.tmp");
  // Each row differs from a sweepable file in one respect: a suffix, capital digits, too few
  // digits, no leading dot, or a place in a subfolder. "..0123456789abcdef.tmp" is swept because
  // the part between the dots may be empty, whereas ".0123456789abcdef.tmp" lacks the second dot.
  // Ages 60 and 301 enclose the limit, and -600 puts the file ten minutes into the future.
  struct Entry {
    std::string name;
    int age_seconds;
    bool swept;
  } entries[] = {
      {".INDEX.md.0123456789abcdef.tmp", 600, true},
      {".INDEX.md.0123456789abcdef.tmp.x", 600, false},
      {"..0123456789abcdef.tmp", 600, true},
      {".2026-03-14-k3x9q2.md.00c1f2e3d4b5a697.tmp", 301, true},
      {".x.md.fedcba9876543210.tmp", 60, false},
      {".INDEX.md.0123456789ABCDEF.tmp", 600, false},
      {".INDEX.md.0123.tmp", 600, false},
      {".0123456789abcdef.tmp", 600, false},
      {"INDEX.md.0123456789abcdef.tmp", 600, false},
      {".future.0123456789abcdef.tmp", -600, false},
      {"attachments/.a.0123456789abcdef.tmp", 600, false},
  };
  auto now = fs::file_time_type::clock::now();
  for (const auto& e : entries) {
    testkit::write_file(vault / e.name, "x");
    fs::last_write_time(vault / e.name, now - std::chrono::seconds(e.age_seconds));
  }
  // Both name and age of this directory match, so it survives only because unlink() does not
  // remove directories.
  fs::last_write_time(vault / ".d.0123456789abcdef.tmp", now - std::chrono::seconds(600));
  sweep_temp_files(vault);
  for (const auto& e : entries) EXPECT_EQ(fs::exists(vault / e.name), !e.swept) << e.name;
  EXPECT_TRUE(fs::exists(vault / ".d.0123456789abcdef.tmp"));
  sweep_temp_files(vault / "no-such-folder");  // says nothing, does nothing
}

// A private file stays private: its bits carry over, and the temporary
// file is never wider than 0600 (the umask is 0 so a plain create would be
// 0666); a new file is 0600.
TEST(WriteFileAtomicKeepingMode, KeepsTheTargetsBitsAndNeverWidensThem) {
  TempFolder folder;
  const struct {
    const char* name;
    // nullopt means that the file does not exist before the write.
    std::optional<::mode_t> before;
    ::mode_t after;
  } cases[] = {
      {"private.md", 0600, 0600}, {"shared.md", 0644, 0644}, {"new.md", std::nullopt, 0600}};
  ::mode_t old_mask = ::umask(0);
  for (const auto& c : cases) {
    fs::path target = folder.path() / c.name;
    if (c.before) {
      testkit::write_file(target, "old");
      ::chmod(target.c_str(), *c.before);
    }
    auto stamp = write_file_atomic_keeping_mode(target, "new");
    ASSERT_TRUE(stamp) << c.name;
    struct stat status;
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, c.after) << c.name;
    // "new" is three bytes long, so the stamp describes the new file and not the old one.
    EXPECT_EQ(stamp->size, 3u);
    EXPECT_EQ(testkit::read_file(target), "new");
  }
  ::umask(old_mask);
  EXPECT_EQ(names_in(folder.path()),
            (std::vector<std::string>{"new.md", "private.md", "shared.md"}));
}

TEST(ReplaceFileIfUnchanged, ReplacesOnlyTheFileItWasToldOf) {
  TempFolder folder;
  const fs::path target = folder.path() / "note.md";
  testkit::write_file(target, "what Kiv read");
  ::chmod(target.c_str(), 0640);
  // The stamp is taken after the chmod, which moves the change time; an earlier one would no
  // longer match.
  const FileStamp read = *file_stamp(target);

  // Someone else wrote after the read: their file stays, nothing else does.
  testkit::write_file(folder.path() / "theirs.tmp", "their version");
  // Both texts are 13 bytes long, so size alone would not reveal the swap; the rename brings in a
  // different inode.
  fs::rename(folder.path() / "theirs.tmp", target);
  auto refused = replace_file_if_unchanged(target, "Kiv's version", read);
  // Being refused is a normal result with its own outcome, not an error.
  ASSERT_TRUE(refused) << refused.error().message;
  EXPECT_EQ(refused->outcome, ReplaceOutcome::changed);
  EXPECT_EQ(testkit::read_file(target), "their version");
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"note.md"});

  // Over the file as it now is, the write goes ahead and keeps the mode.
  ::chmod(target.c_str(), 0640);
  const FileStamp now = *file_stamp(target);
  auto replaced = replace_file_if_unchanged(target, "Kiv's version", now);
  ASSERT_TRUE(replaced) << replaced.error().message;
  EXPECT_EQ(replaced->outcome, ReplaceOutcome::replaced);
  EXPECT_EQ(testkit::read_file(target), "Kiv's version");
  // The returned stamp equals a fresh look at the file, so a caller can pass it to the next
  // replace without another stat.
  EXPECT_EQ(replaced->stamp, *file_stamp(target));
  struct stat status;
  ASSERT_EQ(::stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
  EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"note.md"});

  // A target that is gone is an error, not a new file.
  fs::remove(target);
  // The stamp was valid until the removal, so the failure comes from the missing target alone.
  EXPECT_FALSE(replace_file_if_unchanged(target, "x", now));
  EXPECT_FALSE(fs::exists(target));
}

}  // namespace
}  // namespace kiv::files
