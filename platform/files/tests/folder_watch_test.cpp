/*
 * Checks that a folder watch either names every changed entry or admits that it lost track. The
 * tests change real folders and then call take_changes(), which drains the events queued so far
 * without waiting, so no sleeps are needed. They also cover which file system types are accepted
 * for watching, and the stamps returned by atomic writes.
 */
#include "files/folder_watch.h"

#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "files/atomic_write.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::files {
namespace {

namespace fs = std::filesystem;
using testkit::TempFolder;
using testkit::write_file;

// One change can raise several events for the same name, so the list is reduced to a set.
std::set<std::string> names_of(const FolderChanges& changes) {
  return {changes.names.begin(), changes.names.end()};
}

// How many events the kernel queues per watch before it drops the rest.
long queued_event_limit() {
  std::ifstream limit("/proc/sys/fs/inotify/max_queued_events");
  long value = -1;
  // If the file is missing or holds no number, the value ends up as -1 or 0, and the overflow test
  // skips itself on both.
  limit >> value;
  return value;
}

class FolderWatchTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directory(watched()); }
  // The watched folder sits one level inside the temporary one, which leaves room for files
  // outside the watch on the same file system.
  fs::path watched() const { return folder.path() / "vault"; }
  FolderWatch start() {
    auto watch = FolderWatch::start(watched());
    EXPECT_TRUE(watch) << watch.error().message;
    return std::move(*watch);
  }

  TempFolder folder;
};

TEST_F(FolderWatchTest, ReportsEveryEntryChangedInTheFolderItself) {
  write_file(watched() / "edited.md", "old");
  write_file(watched() / "deleted.md", "x");
  write_file(watched() / "renamed.md", "x");
  write_file(watched() / "touched.md", "x");
  write_file(folder.path() / "outside.md", "x");
  fs::create_directory(watched() / "sub");
  FolderWatch watch = start();
  // Everything above was created before the watch began and must not be reported.
  EXPECT_TRUE(watch.take_changes().names.empty());

  std::ofstream(watched() / "edited.md", std::ios::app) << "new";
  fs::remove(watched() / "deleted.md");
  fs::rename(watched() / "renamed.md", watched() / "moved-here.md");
  fs::rename(folder.path() / "outside.md", watched() / "moved-in.md");
  fs::last_write_time(watched() / "touched.md", fs::file_time_type::clock::now());
  // The content arrives by rename, so the temporary name is reported as well. That is why the test
  // looks for expected names instead of comparing the whole set.
  ASSERT_TRUE(write_file_atomic(watched() / "replaced.md", "whole"));
  // The watch covers direct entries only; a file inside "sub" belongs to a folder without a watch.
  write_file(watched() / "sub" / "deeper.md", "not this folder's entry");
  FolderChanges changes = watch.take_changes();
  EXPECT_TRUE(changes.complete);
  std::set<std::string> names = names_of(changes);
  for (const char* name : {"edited.md", "deleted.md", "renamed.md", "moved-here.md", "moved-in.md",
                           "touched.md", "replaced.md"})
    EXPECT_TRUE(names.contains(name)) << name;
  EXPECT_FALSE(names.contains("deeper.md"));

  EXPECT_TRUE(watch.take_changes().names.empty());  // each change is reported once
}

TEST_F(FolderWatchTest, ReportsLostChangesWhenTheEventQueueOverflows) {
  const long limit = queued_event_limit();
  // Filling the queue takes more events than its limit, which would be too slow where the limit is
  // very high.
  if (limit <= 0 || limit > 200'000) GTEST_SKIP() << "event queue limit " << limit;
  write_file(watched() / "a", "x");
  write_file(watched() / "b", "x");
  FolderWatch watch = start();
  // Alternate two names: the kernel merges only repeats of the last event.
  const auto now = fs::file_time_type::clock::now();
  // Runs limit + 1 times, one event each: with a limit of 16384 that makes 16385, one more than
  // the queue takes.
  for (long i = 0; i <= limit; ++i)
    fs::last_write_time(watched() / (i % 2 ? "a" : "b"), now + std::chrono::seconds(i));
  EXPECT_FALSE(watch.take_changes().complete);
  EXPECT_FALSE(watch.take_changes().complete);  // a lost watch stays lost
}

// Moving or deleting the folder raises an event on the folder itself, and a permission change
// raises one without a name. Moving the parent raises nothing on the watched folder; only the stat
// at the end of take_changes() notices that the path now leads to another inode.
TEST_F(FolderWatchTest, ReportsLostChangesWhenTheFolderIsMovedReplacedOrChanged) {
  struct Case {
    const char* what;
    void (*change)(const fs::path& folder);
  } cases[] = {
      {"moved away", [](const fs::path& f) { fs::rename(f, f.string() + "-old"); }},
      {"replaced",
       [](const fs::path& f) {
         fs::rename(f, f.string() + "-old");
         fs::create_directory(f);
       }},
      {"parent moved",
       [](const fs::path& f) {
         fs::rename(f.parent_path(), f.parent_path().string() + "-old");
         fs::create_directories(f);
       }},
      {"deleted", [](const fs::path& f) { fs::remove_all(f); }},
      {"permissions changed", [](const fs::path& f) { ::chmod(f.c_str(), 0700); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case wrecks its folder, so each gets a new one. The "inner" level lets the parent be
    // renamed while its "-old" copy still lies inside the temporary folder.
    TempFolder parent;
    const fs::path watched_folder = parent.path() / "inner" / "vault";
    fs::create_directories(watched_folder);
    auto watch = FolderWatch::start(watched_folder);
    ASSERT_TRUE(watch);
    c.change(watched_folder);
    EXPECT_FALSE(watch->take_changes().complete);
  }
}

TEST_F(FolderWatchTest, StartingFailsForAMissingFolder) {
  auto watch = FolderWatch::start(folder.path() / "missing");
  ASSERT_FALSE(watch);
  // The first system call on the path already fails, before any inotify descriptor is opened.
  EXPECT_EQ(watch.error().kind, ErrorKind::not_found);
}

TEST(WatchSeesEveryChange, OnlyOnFileSystemsWhereEveryChangeRaisesAnEvent) {
  // The casts matter for constants with the top bit set: where long has 32 bits they turn
  // negative, and the function compares only the low 32 bits to allow for that.
  struct Case {
    long type;
    bool sees_all;
  } cases[] = {
      {0xEF53, true},  // ext2/3/4
      {TMPFS_MAGIC, true},
      {BTRFS_SUPER_MAGIC, true},
      {XFS_SUPER_MAGIC, true},
      {OVERLAYFS_SUPER_MAGIC, true},
      {NFS_SUPER_MAGIC, false},
      {SMB_SUPER_MAGIC, false},
      {static_cast<long>(CIFS_SUPER_MAGIC), false},
      {static_cast<long>(SMB2_SUPER_MAGIC), false},
      {FUSE_SUPER_MAGIC, false},  // SSHFS and every other FUSE mount
      {V9FS_MAGIC, false},
      {CEPH_SUPER_MAGIC, false},
      {AFS_SUPER_MAGIC, false},
  };
  // A type missing from the function's list counts as one that sees everything, so a new network
  // file system has to be added there explicitly.
  for (const Case& c : cases) EXPECT_EQ(watch_sees_every_change(c.type), c.sees_all) << c.type;
}

TEST(WriteFileAtomicStamped, GivesTheStampTheWrittenFileHas) {
  TempFolder folder;
  const fs::path target = folder.path() / "INDEX.md";
  auto first = write_file_atomic_stamped(target, "first");
  ASSERT_TRUE(first);
  EXPECT_EQ(file_stamp(target), *first);
  // The length of "first".
  EXPECT_EQ(first->size, 5u);
  auto second = write_file_atomic_stamped(target, "first");
  ASSERT_TRUE(second);
  // Every write renames a new file into place, so the stamps differ although the size is 5 both
  // times.
  EXPECT_NE(*second, *first);  // same bytes, a new file
  EXPECT_EQ(file_stamp(target), *second);
  EXPECT_FALSE(file_stamp(folder.path() / "missing"));
}

}  // namespace
}  // namespace kiv::files
