// The vault keeps its listing current from the folder's change events: every
// change made before a listing starts must show in it, whoever made it and
// however, exactly as a full rescan of the folder would show it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "kiv-core/vault.h"
#include "kiv-core/vault_updates.h"
#include "temp_folder.h"

namespace kiv::core {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;

// A minimal note file. The line feed added after the body is not part of the body that is read
// back, so tests compare with the plain text they passed in.
std::string note_text(std::string_view created, std::string_view body, bool pin = false) {
  return "---\ncreated: " + std::string(created) + "\n" + (pin ? "pin: true\n" : "") + "---\n" +
         std::string(body) + "\n";
}

// The tests keep one vault open while the folder changes beneath it and compare its listing with
// that of a vault opened afresh. side() lies next to the vault within the same temporary folder,
// so a rename can move files in and out.
class VaultListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root());
    fs::create_directory(side());
  }
  fs::path root() const { return folder.path() / "vault"; }
  fs::path side() const { return folder.path() / "elsewhere"; }
  fs::path at(std::string_view name) const { return root() / name; }

  Vault open() {
    auto vault = open_vault(root());
    // ASSERT_TRUE can only be used in functions returning void, so a failure is recorded here and
    // an empty Vault is returned.
    EXPECT_TRUE(vault) << vault.error().message;
    return vault.value_or(Vault{});
  }

  // What another program's write leaves: new bytes in place and a time no
  // earlier write had (the clock's granularity could give two writes the
  // same time, and then size and time could not tell them apart).
  void write_outside(const fs::path& path, std::string_view bytes) {
    // The temporary stream is closed at the end of this statement. It has to be, because bytes
    // flushed after stamp would set the file's time again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    stamp(path);
  }
  void stamp(const fs::path& path) {
    // Each call moves one second on from a point a year ago, so no two stamps of a test are equal.
    // Even the 200'001 stamps the overflow test may need cover less than three days.
    fs::last_write_time(path, m_start + std::chrono::seconds(++m_writes));
  }

  static std::vector<NoteRecord> records(const Vault& vault) {
    auto listed = vault_list_notes(vault);
    EXPECT_TRUE(listed) << listed.error().message;
    std::vector<NoteRecord> out;
    // The records are copied out of their NoteRefs so that comparing two listings compares the
    // contents of the notes, not the pointers.
    for (const NoteRef& note : listed.value_or(std::vector<NoteRef>{})) out.push_back(*note);
    return out;
  }
  static std::string body_of(const Vault& vault, std::string_view id) {
    auto found = find_note(vault, id);
    // A missing note gives a text no test writes as a body, so the comparison fails with a
    // readable message.
    return found ? found->body : "(not listed)";
  }
  // What a vault opened afresh lists: a full rescan.
  std::vector<NoteRecord> rescanned() { return records(open()); }

  static std::vector<std::string> names(const std::vector<NoteRecord>& notes) {
    std::vector<std::string> out;
    for (const NoteRecord& note : notes) out.push_back(note.file_name);
    return out;
  }

  TempFolder folder;

 private:
  fs::file_time_type m_start = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  int m_writes = 0;
};

using Names = std::vector<std::string>;

TEST_F(VaultListingTest, SeesEveryKindOfOutsideChangeAtTheNextListing) {
  Vault vault = open();
  write_outside(at("2026-03-14-aaaaaa.md"), note_text("2026-03-14T09:00:00.000Z", "a"));
  write_outside(at("2026-03-14-bbbbbb.md"), note_text("2026-03-14T10:00:00.000Z", "b"));
  write_outside(at("2026-03-14-cccccc.md"), note_text("2026-03-14T11:00:00.000Z", "c"));
  ASSERT_EQ(names(records(vault)),
            (Names{"2026-03-14-cccccc.md", "2026-03-14-bbbbbb.md", "2026-03-14-aaaaaa.md"}));

  // The steps run in order on one folder, each starting from what the one before left, so expected
  // is the whole listing at that point and the steps cannot be reordered freely.
  struct Step {
    const char* what;
    std::function<void()> change;
    Names expected;
  } steps[] = {
      {"edited in place, same size",
       [&] {
         // The text keeps its length: only the hour, 09 to 12, and one letter change. The note
         // must be read again although its size is the same, and its later creation time moves it
         // to the front.
         write_outside(at("2026-03-14-aaaaaa.md"), note_text("2026-03-14T12:00:00.000Z", "A"));
       },
       {"2026-03-14-aaaaaa.md", "2026-03-14-cccccc.md", "2026-03-14-bbbbbb.md"}},
      {"deleted",
       [&] { fs::remove(at("2026-03-14-cccccc.md")); },
       {"2026-03-14-aaaaaa.md", "2026-03-14-bbbbbb.md"}},
      {"renamed",
       [&] { fs::rename(at("2026-03-14-bbbbbb.md"), at("2026-03-15-dddddd.md")); },
       {"2026-03-14-aaaaaa.md", "2026-03-15-dddddd.md"}},
      {"moved out",
       [&] { fs::rename(at("2026-03-14-aaaaaa.md"), side() / "a.md"); },
       {"2026-03-15-dddddd.md"}},
      {"moved in",
       [&] {
         // The note is pinned, which matters in the next step: there dddddd gets a later creation
         // time than this note and still comes second.
         write_outside(side() / "e.md", note_text("2026-03-16T08:00:00.000Z", "e", true));
         fs::rename(side() / "e.md", at("2026-03-16-eeeeee.md"));
       },
       {"2026-03-16-eeeeee.md", "2026-03-15-dddddd.md"}},
      {"replaced by an editor's rename",
       [&] {
         // The bytes arrive under a name that is not a note's and take the place of the old file
         // by rename, so the listing sees a different file under a known name.
         write_outside(at(".dddddd.swp"), note_text("2026-03-17T08:00:00.000Z", "d2"));
         fs::rename(at(".dddddd.swp"), at("2026-03-15-dddddd.md"));
       },
       {"2026-03-16-eeeeee.md", "2026-03-15-dddddd.md"}},
      {"made unreadable",
       [&] { write_outside(at("2026-03-16-eeeeee.md"), "---\na: [\n---\n"); },
       {"2026-03-15-dddddd.md"}},
      {"only its time changed",
       [&] { stamp(at("2026-03-15-dddddd.md")); },
       {"2026-03-15-dddddd.md"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    std::vector<NoteRecord> listed = records(vault);
    EXPECT_EQ(names(listed), step.expected);
    // The fixed names show that the step had the intended effect; the comparison with a rescan
    // also covers the contents of every record.
    EXPECT_EQ(listed, rescanned());
  }
  EXPECT_EQ(body_of(vault, "dddddd"), "d2");
}

TEST_F(VaultListingTest, SeesChangesWhoseEventsWereLostInAnOverflow) {
  long limit = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
  // If the limit cannot be read it stays 0 and the test is skipped, as it is when filling the
  // queue would take too many writes.
  if (limit <= 0 || limit > 200'000) GTEST_SKIP() << "event queue limit " << limit;
  Vault vault = open();
  write_outside(at("2026-03-14-aaaaaa.md"), note_text("2026-03-14T09:00:00.000Z", "before"));
  // This listing has to come before the flood, so that the vault holds an older state of the note
  // that could wrongly be shown again.
  ASSERT_EQ(body_of(vault, "aaaaaa"), "before");
  write_outside(at("a.txt"), "");
  write_outside(at("b.txt"), "");
  // inotify merges an event with an identical one directly before it. Alternating between two
  // files keeps the events apart, so limit + 1 stamps do fill the queue.
  for (long i = 0; i <= limit; ++i) stamp(at(i % 2 ? "a.txt" : "b.txt"));
  // The queue is full: these changes raise no event of their own.
  write_outside(at("2026-03-14-aaaaaa.md"), note_text("2026-03-14T09:00:00.000Z", "after!"));
  write_outside(at("2026-03-14-bbbbbb.md"), note_text("2026-03-14T10:00:00.000Z", "new"));
  // "after!" is as long as "before", so the size does not give the change away, and no event was
  // queued for it either. The vault has to take the overflow itself as the reason to look at the
  // files again.
  EXPECT_EQ(body_of(vault, "aaaaaa"), "after!");
  EXPECT_EQ(body_of(vault, "bbbbbb"), "new");
  EXPECT_EQ(records(vault), rescanned());
}

TEST_F(VaultListingTest, RescansAFolderThatWasReplaced) {
  Vault vault = open();
  write_outside(at("2026-03-14-aaaaaa.md"), note_text("2026-03-14T09:00:00.000Z", "old vault"));
  ASSERT_EQ(records(vault).size(), 1u);
  // The folder the vault was watching lives on under another name, while its path now leads to a
  // new one. The listing must follow the path and not the old folder.
  fs::rename(root(), folder.path() / "old-vault");
  fs::create_directory(root());
  write_outside(at("2026-03-14-bbbbbb.md"), note_text("2026-03-14T09:00:00.000Z", "new vault"));
  EXPECT_EQ(names(records(vault)), Names{"2026-03-14-bbbbbb.md"});

  // Here the vault folder itself is not renamed, only the one above it, so the change has to be
  // noticed without a rename of the watched folder.
  fs::rename(folder.path(), folder.path().string() + "-moved");  // the parent this time
  fs::create_directories(root());
  write_outside(at("2026-03-14-cccccc.md"), note_text("2026-03-14T09:00:00.000Z", "third"));
  EXPECT_EQ(names(records(vault)), Names{"2026-03-14-cccccc.md"});
  // The moved parent now lies beside the temporary folder's own path, so the test removes it
  // itself.
  fs::remove_all(folder.path().string() + "-moved");
}

// Enough notes for the listing's reader threads: plain files are read
// through the folder, links by where they lead, and only links inside the
// vault are listed.
TEST_F(VaultListingTest, AColdListingReadsPlainNotesAndLinksInsideButNotLinksOut) {
  std::map<std::string, std::string> bodies;  // file name → body, for every note to list
  for (int i = 0; i < 60; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "2026-03-14-n%05d.md", i);
    bodies[name] = "note " + std::to_string(i);
    write_outside(at(name), note_text("2026-03-14T10:00:00Z", bodies[name]));
  }
  write_outside(side() / "private.md", note_text("2026-03-14T10:00:00Z", "private"));
  // The link that leads out is left out of bodies because it must not be listed. The symbolic link
  // within the vault appears under its own file name with the body of its target, and a hard link
  // cannot be told from a plain file.
  fs::create_symlink(side() / "private.md", at("2026-03-14-outs00.md"));
  fs::create_symlink(at("2026-03-14-n00007.md"), at("2026-03-14-inlnk0.md"));
  fs::create_hard_link(at("2026-03-14-n00008.md"), at("2026-03-14-hardl0.md"));
  bodies["2026-03-14-inlnk0.md"] = "note 7";
  bodies["2026-03-14-hardl0.md"] = "note 8";

  // Opened only after all files are in place, so the first listing has to read every note at once.
  const Vault vault = open();
  std::map<std::string, std::string> listed;
  for (const NoteRecord& note : records(vault)) listed[note.file_name] = note.body;
  // Comparing whole maps catches a listed private.md link as well as a missing note or a body
  // under the wrong name.
  EXPECT_EQ(listed, bodies);
  // The readers' own descriptor tables went with them: the listing's
  // thread still writes and lists.
  auto saved = create_text_note(vault, "after the listing", "");
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(records(vault).size(), bodies.size() + 1);
}

TEST_F(VaultListingTest, EqualKeysAreOrderedByFileNameInEveryListing) {
  const std::string created = "2026-03-14T09:00:00.000Z";
  Names expected;
  for (int i = 0; i < 100; ++i) {  // enough to be parsed by the pool
    char name[32];
    // 37 and 100 share no factor, so (i * 37) % 100 takes each value from 0 to 99 once, in the
    // scrambled order 0, 37, 74, 11 and so on. The files are thus not created in name order. The
    // pinned note, i == 7, is 000059.
    std::snprintf(name, sizeof name, "2026-03-14-%06d.md", (i * 37) % 100);
    write_outside(at(name), note_text(i % 3 ? created : "2026-03-13T09:00:00.000Z", "x", i == 7));
  }
  Vault vault = open();
  std::vector<NoteRecord> listed = records(vault);
  ASSERT_EQ(listed.size(), 100u);
  for (std::size_t i = 1; i < listed.size(); ++i) {
    const Note& a = listed[i - 1].note;
    const Note& b = listed[i].note;
    // Pinned notes come first, then later creation times, then smaller file names. The times all
    // have one format, so comparing them as text orders them by time.
    const bool ordered = a.pin != b.pin           ? a.pin
                         : a.created != b.created ? a.created > b.created
                                                  : listed[i - 1].file_name < listed[i].file_name;
    EXPECT_TRUE(ordered) << listed[i - 1].file_name << " before " << listed[i].file_name;
  }
  // This file was written by i = 50 with the same creation time and no pin, so its sort key does
  // not change. Read again, it must go back to its place among its equals.
  write_outside(at("2026-03-14-000050.md"), note_text(created, "y"));
  EXPECT_EQ(records(vault), rescanned());
}

TEST_F(VaultListingTest, RandomEditSequencesListAsAFullRescanDoes) {
  // Only six names, so random steps often hit a file that exists, was moved out or is a link.
  const Names pool = {"2026-03-14-aaaaaa.md", "2026-03-14-bbbbbb.md", "2026-03-15-cccccc.md",
                      "2026-03-15-dddddd.md", "2026-03-16-eeeeee.md", "2026-03-16-ffffff.md"};
  const char* times[] = {"2026-03-14T09:00:00.000Z", "2026-03-14T10:00:00.000Z",
                         "2026-03-15T09:00:00.000Z"};  // few, so equal keys happen
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    // Each seed starts from empty folders. The vault of the previous seed was local to the loop
    // body and is already gone.
    fs::remove_all(root());
    fs::remove_all(side());
    fs::create_directory(root());
    fs::create_directory(side());
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    auto note_name = [&] { return pool[pick(pool.size())]; };
    // One text in eight has broken front matter and one in eight holds a byte that is not valid
    // UTF-8; a quarter of the others are pinned. The test does not say how the bad ones are
    // listed, only that the open vault and a rescan treat them alike.
    auto random_text = [&] {
      switch (pick(8)) {
        case 0:
          return std::string("---\nbroken: [\n---\n");
        case 1:
          return std::string("bad \xFF bytes ") + std::to_string(rng());
        default:
          return note_text(times[pick(3)], "# " + std::to_string(rng() % 1000), pick(4) == 0);
      }
    };
    Vault vault = open();
    for (int step = 0; step < 150; ++step) {
      const std::string name = note_name();
      switch (pick(10)) {
        case 0:
        case 1:
          write_outside(at(name), random_text());
          break;
        case 2:
          // A whole file is put in place by rename, so other processes see either the old text or
          // the new one, and the vault sees a move instead of a write.
          write_outside(at(".tmp-" + name), random_text());
          fs::rename(at(".tmp-" + name), at(name));
          break;
        case 3:
          fs::remove(at(name));
          break;
        case 4:
          // The new name may already be taken, in which case the rename replaces that file and two
          // notes change in one step.
          if (fs::exists(at(name))) fs::rename(at(name), at(note_name()));
          break;
        case 5:
          if (fs::exists(at(name)))
            fs::rename(at(name), side() / name);
          else if (fs::exists(side() / name))
            fs::rename(side() / name, at(name));
          break;
        case 6:
          // Setting the time of a missing file would throw, hence the check.
          if (fs::exists(at(name))) stamp(at(name));
          break;
        case 7:
          // The vault's own saves are mixed with the outside changes. The note is looked up by
          // file name, and nothing happens if it is not listed at the moment.
          if (auto record = find_note(vault, name)) {
            record->body = "saved " + std::to_string(step);
            ASSERT_TRUE(save_note(vault, *record));
          }
          break;
        case 8: {  // linked from elsewhere: its changes raise no event in the vault
          const fs::path target = side() / ("linked-" + name);
          write_outside(target, random_text());
          // The old file has to go first, since creating a link fails when the name is taken.
          // Removing a name that does not exist is no error.
          fs::remove(at(name));
          if (pick(2))
            fs::create_symlink(target, at(name));
          else
            fs::create_hard_link(target, at(name));
          break;
        }
        case 9:  // a file linked from elsewhere changes there
          // write_outside truncates the file in place instead of replacing it, so a hard link in
          // the vault still names the same file and its text changes too.
          for (const auto& entry : fs::directory_iterator(side()))
            if (entry.path().filename().string().starts_with("linked-") && pick(2))
              write_outside(entry.path(), random_text());
          break;
        default:
          break;
      }
      // Compared after every step and stopped at the first difference, so the step and seed
      // reported belong to the change that caused it.
      ASSERT_EQ(records(vault), rescanned()) << "step " << step;
    }
    // This index comes from the listing that was kept current through all 150 steps. It must
    // match, byte for byte, the one written below by a vault that starts from nothing.
    ASSERT_TRUE(write_index(vault));
    const std::string index = read_file(at("INDEX.md"));
    fs::remove(at("INDEX.md"));
    open();  // writes the missing index from a full rescan
    EXPECT_EQ(read_file(at("INDEX.md")), index);
  }
}

TEST_F(VaultListingTest, ListingsAndSavesFromSeveralThreadsAgree) {
  Vault vault = open();
  const Names names = {"2026-03-14-aaaaaa.md", "2026-03-14-bbbbbb.md", "2026-03-14-cccccc.md",
                       "2026-03-14-dddddd.md"};
  for (const std::string& name : names)
    write_outside(at(name), note_text("2026-03-14T09:00:00.000Z", name));
  std::vector<std::jthread> threads;
  for (const std::string& name : names) {
    // Each thread saves a note of its own, so no save overwrites another thread's text; what they
    // contend for is the shared listing and the index.
    threads.emplace_back([&vault, name] {
      Vault copy = vault;  // copies share the listing
      for (int round = 0; round < 40; ++round) {
        auto record = find_note(copy, name);
        // In a thread, a failed ASSERT only leaves this function; the other threads carry on and
        // the failure is still reported.
        ASSERT_TRUE(record);
        record->body = name + " round " + std::to_string(round);
        ASSERT_TRUE(save_note(copy, *record));
      }
    });
  }
  // Destroying a jthread joins it, so all saves are finished before the results are read.
  threads.clear();
  for (const std::string& name : names) EXPECT_EQ(body_of(vault, name), name + " round 39");
  EXPECT_EQ(records(vault), rescanned());
}

TEST_F(VaultListingTest, RewritesAnIndexChangedOrRemovedOutside) {
  Vault vault = open();
  write_outside(at("2026-03-14-aaaaaa.md"), note_text("2026-03-14T09:00:00.000Z", "# A"));
  ASSERT_TRUE(write_index(vault));
  const std::string index = read_file(at("INDEX.md"));
  // An index with nothing but its header would make the comparisons below pass without proving
  // that notes are written to it.
  ASSERT_NE(index, kIndexHeader);

  write_outside(at("INDEX.md"), "scribbled over");
  // No note has changed since the last index was written, so the vault has to notice that the file
  // itself no longer holds what it wrote.
  ASSERT_TRUE(write_index(vault));
  EXPECT_EQ(read_file(at("INDEX.md")), index);

  fs::remove(at("INDEX.md"));
  ASSERT_TRUE(write_index(vault));
  EXPECT_EQ(read_file(at("INDEX.md")), index);

  // Someone else wrote exactly the right bytes: the file is left alone.
  fs::remove(at("INDEX.md"));
  write_outside(at("INDEX.md"), index);
  // Replacing the file by rename would give it a new inode, and rewriting it in place would give
  // it a new time. Only both staying the same shows that it was left alone.
  const auto inode = [&] {
    struct stat status;
    ::stat(at("INDEX.md").c_str(), &status);
    return status.st_ino;
  };
  const auto before = inode();
  const auto time = fs::last_write_time(at("INDEX.md"));
  ASSERT_TRUE(write_index(vault));
  EXPECT_EQ(inode(), before);
  EXPECT_EQ(fs::last_write_time(at("INDEX.md")), time);
}

}  // namespace
}  // namespace kiv::core
