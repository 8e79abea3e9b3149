/*
 * Runs a real TreeWatch on temporary folders and checks which paths it reports. The callback adds
 * paths to a Seen on the watch thread, while the test thread changes files and blocks until the
 * expected path turns up. Paths are never removed from a Seen, so each wait needs a path not
 * reported earlier.
 */
#include "files/tree_watch.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include "testkit_temp_folder/temp_folder.h"

namespace kiv::files {
namespace {

// Collects what the watch thread reports.
struct Seen {
  std::mutex mutex;
  std::condition_variable changed;
  std::set<std::filesystem::path> paths;

  void add(const TreeEvent& event) {
    std::lock_guard lock(mutex);
    paths.insert(event.paths.begin(), event.paths.end());
    changed.notify_all();
  }
  // Has no timeout: a path that is never reported hangs the test instead of failing it. One that
  // came in before the call returns at once.
  void wait_for(const std::filesystem::path& path) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return paths.contains(path); });
  }
};

TEST(TreeWatch, SeesChangesInFoldersMadeAfterTheStart) {
  testkit::TempFolder folder;
  folder.write("a/old.md", "x");
  // Declared before the watch, so it is destroyed after it: the callback holds a reference to it.
  Seen seen;
  auto watch = TreeWatch::start(folder.path(), [&](const TreeEvent& e) { seen.add(e); });
  ASSERT_TRUE(watch) << watch.error().message;

  testkit::write_file(folder.path() / "a/old.md", "y");
  seen.wait_for(folder.path() / "a/old.md");
  std::filesystem::create_directory(folder.path() / "new");
  seen.wait_for(folder.path() / "new");
  // The new folder is watched from the moment it was reported.
  testkit::write_file(folder.path() / "new/note.md", "z");
  seen.wait_for(folder.path() / "new/note.md");
  watch->reset();  // stops the thread; no callback after this
}

TEST(TreeWatch, WatchesNestedFoldersPresentAtTheStartButNotLinkedOnes) {
  testkit::TempFolder folder;
  testkit::TempFolder elsewhere;
  for (int i = 0; i < 50; ++i) folder.write("note-" + std::to_string(i) + ".md", "x");
  folder.write("a/b/c/deep.md", "x");
  elsewhere.write("outside.md", "x");
  std::filesystem::create_directory_symlink(elsewhere.path(), folder.path() / "link");
  Seen seen;
  auto watch = TreeWatch::start(folder.path(), [&](const TreeEvent& e) { seen.add(e); });
  ASSERT_TRUE(watch) << watch.error().message;

  // Written before the two awaited changes, so a wrongly followed link has time to show up by the
  // sentinel.
  testkit::write_file(elsewhere.path() / "outside.md", "y");
  testkit::write_file(folder.path() / "a/b/c/deep.md", "y");
  seen.wait_for(folder.path() / "a/b/c/deep.md");
  testkit::write_file(folder.path() / "a/b/sentinel.md", "y");
  seen.wait_for(folder.path() / "a/b/sentinel.md");
  watch->reset();
  // Reads the set without the mutex, which relies on reset() having ended the callbacks.
  EXPECT_FALSE(seen.paths.contains(folder.path() / "link/outside.md"));
}

TEST(TreeWatch, AMissingRootIsAnError) {
  testkit::TempFolder folder;
  auto watch = TreeWatch::start(folder.path() / "gone", [](const TreeEvent&) {});
  ASSERT_FALSE(watch);
  EXPECT_NE(watch.error().message.find("gone"), std::string::npos);
}

}  // namespace
}  // namespace kiv::files
