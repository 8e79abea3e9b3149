/*
 * Tests the threads that keep the program in step with a vault folder. File system events are
 * filtered by path; a relevant change leads to one new listing, which is posted to a callback, and
 * to a wake-up for the image text job. The disk tests use real files and block on a condition
 * variable or a channel until the watch thread reacts. The last test starts all jobs together with
 * scripted services and follows a change from one to the next.
 */
#include "app-jobs/vault_jobs.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sstream>

#include "testkit_temp_folder/temp_folder.h"

namespace kiv::app {
namespace {

namespace fs = std::filesystem;

TEST(VaultWatch, RelevantPaths) {
  const fs::path root = "/v";
  struct Case {
    const char* path;
    bool relevant;
  };
  // INDEX.md is ignored at any depth, since the program's own index would otherwise set off
  // another pass, but .trash only directly under the root. Names are matched with their case, so
  // index.md and a.TMP are relevant. Paths outside the root and the root itself count as relevant
  // too.
  const Case cases[] = {
      {"/v/a.md", true},
      {"/v/INDEX.md", false},
      {"/v/sub/INDEX.md", false},
      {"/v/a.md.tmp", false},
      {"/v/.trash/a.md", false},
      {"/v/x/.trash/a.md", true},
      {"/v/index.md", true},
      {"/v/a.TMP", true},
      {"/v/attachments/1/p.png", true},
      {"/elsewhere/a.md", true},
      {"/v", true},
      {"/v/a\xff.tmp", true},
  };
  for (const Case& c : cases) EXPECT_EQ(vault_path_relevant(root, c.path), c.relevant) << c.path;
}

TEST(VaultWatch, AnEventWakesOnceWhenAnyOfItsPathsMatters) {
  const fs::path root = "/v";
  auto [sender, receiver] = make_channel<Wake>();
  // Two of the three paths matter, yet the event gives a single wake-up. The next two events give
  // none: one has only ignored paths, the other no paths.
  on_vault_fs_event(sender, root, {{"/v/INDEX.md", "/v/a.md", "/v/b.md"}});
  on_vault_fs_event(sender, root, {{"/v/INDEX.md", "/v/.trash/a.md", "/v/c.tmp"}});
  on_vault_fs_event(sender, root, {});
  EXPECT_TRUE(receiver.try_recv());
  EXPECT_FALSE(receiver.try_recv());
}

TEST(VaultWatch, FindsTheOcrProgram) {
  testkit::TempFolder folder;
  folder.write("bin1/tesseract/keep", "");  // a folder named tesseract: skipped
  const fs::path real = folder.write("bin2/tesseract", "#!/bin/sh\n", 0755);
  const std::string path =
      (folder.path() / "bin1").string() + ":" + (folder.path() / "bin2").string();
  EXPECT_EQ(find_ocr_program(path.c_str(), folder.path() / "companion"), real);
  // Nothing usable is in bin1, and the companion folder has no program yet, so there is no result.
  EXPECT_EQ(find_ocr_program((folder.path() / "bin1").c_str(), folder.path() / "companion"),
            std::nullopt);
  const fs::path own = folder.write("companion/kiv-ocr", "", 0755);
  // A null search path is accepted, and the program in the companion folder is used.
  EXPECT_EQ(find_ocr_program(nullptr, folder.path() / "companion"), own);
}

// What the watch thread posted, as the UI thread would receive it.
struct Posts {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::vector<std::string>> listings;  // note file names per post

  // The callback keeps a pointer to this object, so it must outlive the thread that posts. The
  // names are gathered before the lock is taken, which keeps the locked part short.
  PostListing sink() {
    return [this](fs::path, std::vector<core::NoteRef> notes) {
      std::vector<std::string> names;
      for (const auto& n : notes) names.push_back(n->file_name);
      std::lock_guard lock(mutex);
      listings.push_back(std::move(names));
      changed.notify_all();
    };
  }
  // Waits for the post that lists `name` and returns how many posts came.
  std::size_t wait_for(const std::string& name) {
    std::unique_lock lock(mutex);
    // Looks at the latest listing only, under the lock. There is no time limit: if the name
    // doesn't come, the test hangs instead of failing.
    changed.wait(lock, [&] {
      return !listings.empty() && std::find(listings.back().begin(), listings.back().end(), name) !=
                                      listings.back().end();
    });
    return listings.size();
  }
};

std::string note(const std::string& id) {
  return "---\nid: " + id + "\ncreated: 2026-01-02T03:04:05Z\n---\nText " + id + "\n";
}

class VaultWatchOnDisk : public testing::Test {
 protected:
  void SetUp() override {
    auto opened = core::open_vault(folder.path());
    ASSERT_TRUE(opened) << opened.error().message;
    vault = *opened;
    auto [sender, receiver] = make_channel<Wake>();
    wakes.emplace(std::move(receiver));
    std::ostringstream errors;
    // The fixture keeps no copy of the wake-up sender. With the sender moved in here, the channel
    // can close when the watch ends.
    handle = start_vault_watch(vault, posts.sink(), std::move(sender), errors);
    ASSERT_TRUE(handle) << errors.str();
  }
  testkit::TempFolder folder;
  core::Vault vault;
  Posts posts;
  std::optional<Receiver<Wake>> wakes;
  // Declared last and so destroyed first: the watch is let go before posts, which its thread
  // writes to.
  std::optional<VaultJobsHandle> handle;
};

TEST_F(VaultWatchOnDisk, ABurstOfChangesGivesOneListingAndOnePost) {
  for (int i = 0; i < 10; ++i) {
    const std::string id = "aaaaa" + std::to_string(i);
    folder.write("2026-01-02-" + id + ".md", note(id));
  }
  // Waits for the note written last, so a listing from halfway through the burst would not satisfy
  // it.
  EXPECT_EQ(posts.wait_for("2026-01-02-aaaaa9.md"), 1u);
  EXPECT_EQ(posts.listings[0].size(), 10u);
  // A later change is a pass of its own; had the burst given two passes,
  // the second would have come before this one.
  folder.write("2026-01-02-bbbbbb.md", note("bbbbbb"));
  EXPECT_EQ(posts.wait_for("2026-01-02-bbbbbb.md"), 2u);
  // Two passes gave two wake-ups, and there must not be a third.
  EXPECT_TRUE(wakes->recv());
  EXPECT_TRUE(wakes->recv());
  EXPECT_FALSE(wakes->try_recv());
}

TEST_F(VaultWatchOnDisk, IndexTempAndTrashChangesPostNothing) {
  folder.write("INDEX.md", "# Kiv index\n");
  folder.write("x.md.tmp", "partial");
  folder.write(".trash/2026-01-02-tttttt.md", note("tttttt"));
  // The absence of a post can't be waited for, so a relevant note follows the ignored files; its
  // listing must be the first post.
  folder.write("2026-01-02-rrrrrr.md", note("rrrrrr"));
  EXPECT_EQ(posts.wait_for("2026-01-02-rrrrrr.md"), 1u);
}

TEST_F(VaultWatchOnDisk, DroppingTheHandleStopsThePosts) {
  handle.reset();
  // The thread ends and drops its image-text sender: the channel closes.
  EXPECT_FALSE(wakes->recv());
}

TEST(VaultWatchMissing, ARemovedVaultCannotBeWatched) {
  testkit::TempFolder folder;
  auto vault = core::open_vault(folder.path() / "v");
  ASSERT_TRUE(vault);
  // Removed after opening, so the failure comes from starting the watch and not from open_vault.
  fs::remove_all(folder.path() / "v");
  std::ostringstream errors;
  Posts posts;
  // The image text sender is optional. On failure there is no handle, and the reason goes to the
  // error stream.
  EXPECT_FALSE(start_vault_watch(*vault, posts.sink(), std::nullopt, errors));
  EXPECT_TRUE(errors.str().starts_with("kiv: can't watch the vault: ")) << errors.str();
}

}  // namespace
}  // namespace kiv::app

#include "app-jobs/vault_job_threads.h"
#include "testkit_scoped_env/scoped_env.h"

namespace kiv::app {
namespace {

TEST(StartVaultJobs, WiresTheJobsToTheWatch) {
  testkit::TempFolder folder;
  folder.write("bin/tesseract", "", 0755);
  // Set before the jobs start, so that the search for an OCR program finds the file in bin. That
  // file is empty and isn't run, because the recognize callback answers in its place.
  testkit::ScopedEnv path("PATH", (folder.path() / "bin").c_str());
  auto vault = core::open_vault(folder.path() / "vault");
  ASSERT_TRUE(vault);
  folder.write("vault/attachments/aaaaaa/0.png", "png");
  folder.write(
      "vault/2026-01-02-aaaaaa.md",
      "---\ncreated: 2026-01-02T03:04:05Z\nimages:\n  - attachments/aaaaaa/0.png\n---\nx\n");

  std::mutex mutex;
  std::condition_variable changed;
  bool read = false, posted_with_tags = false;
  VaultJobsServices services{
      .recognize =
          [&](const fs::path& program, const std::vector<fs::path>&) {
            EXPECT_EQ(program, folder.path() / "bin/tesseract");
            std::lock_guard lock(mutex);
            read = true;
            changed.notify_all();
            // One text for the one image, since an answer of another length would be dropped and
            // no save would follow.
            return std::optional<std::string>("{\"texts\":[\"words\"]}");
          },
      .propose = [](const TagRequest&, const std::string&, const std::vector<std::string>&,
                    const std::vector<std::string>&) -> Result<std::vector<std::string>> {
        // No proposals, so the tag job doesn't change the note; the awaited change comes from the
        // image text.
        return std::vector<std::string>{};
      },
      .companion_folder = folder.path() / "none",
  };
  std::ostringstream errors;
  auto handle = start_vault_job_threads(
      *vault,
      [&](std::optional<Sender<TagRequest>> tags, fs::path, std::vector<core::NoteRef>) {
        std::lock_guard lock(mutex);
        // Overwritten by each post, so it describes the latest one.
        posted_with_tags = tags.has_value();
        changed.notify_all();
      },
      services, errors);
  ASSERT_TRUE(handle) << errors.str();
  // Declared after the handle, so the mutex is released before the handle is destroyed. A callback
  // that is waiting for the mutex at the end of the test can then finish.
  std::unique_lock lock(mutex);
  // The image text job's first pass runs at once; its save is a change the
  // watch posts, with the tag sender.
  changed.wait(lock, [&] { return read && posted_with_tags; });
}

}  // namespace
}  // namespace kiv::app
