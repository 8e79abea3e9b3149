// Saving over a note other programs change too: Kiv writes only over the
// bytes it last read or wrote, merges an outside change it can, and keeps
// both versions when it cannot. Real files in a temporary vault.

#include "kiv-core/note_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "kiv-core/vault.h"
#include "temp_folder.h"

namespace kiv::core {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

constexpr std::string_view kName = "2026-03-14-k3x9q2.md";

// Builds the file as another program might write it, with the id that kName carries. Extra front
// matter goes in whole lines between done and id, each with its own line break. The bytes need not
// match what Kiv writes, which is why tests compare with canonical() after a save and with this
// text when the file must be untouched.
std::string note_text(std::string_view body, std::string_view extra_front = "") {
  return "---\narchived: false\ncreated: '2026-03-14T09:26:53.589Z'\ndone: false\n" +
         std::string(extra_front) +
         "id: k3x9q2\nimages: []\npin: false\nsection: ''\nsource: note\ntags: []\n"
         "updated: '2026-03-14T09:26:53.589Z'\n---\n" +
         std::string(body) + "\n";
}

// The same note as Kiv writes it.
std::string canonical(const std::string& text) {
  return note_file_text(parse_note_file(kName, text).value());
}

fs::perms mode_of(const fs::path& path) {
  return fs::status(path).permissions();
}

// Keeps the vault one level below the temporary folder, so that tests can place files outside the
// vault and rename the vault itself.
class NoteSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(root());
    auto opened = open_vault(root());
    // A failed assertion here also skips the test body, which could do nothing useful without a
    // vault.
    ASSERT_TRUE(opened) << opened.error().message;
    vault = *opened;
  }
  fs::path root() const { return folder.path() / "vault"; }
  fs::path note_path() const { return root() / kName; }

  // Writes the note as an outside program and reads it back as the base for a save. It does not
  // wait for the file to settle: read_note_base takes a file of any age. On failure the test is
  // marked as failed and goes on with an empty base.
  NoteBase open_note(std::string_view body) {
    write_file(note_path(), note_text(body));
    auto base = read_note_base(vault, kName);
    EXPECT_TRUE(base) << base.error().message;
    return base.value_or(NoteBase{});
  }
  // Note files, whole or not, by their names.
  std::size_t note_files() const {
    std::size_t count = 0;
    // INDEX.md and SKILL.md carry no note id, so they do not count.
    for (const auto& entry : fs::directory_iterator(root()))
      if (note_id_from_file_name(entry.path().filename().string())) ++count;
    return count;
  }
  std::size_t listed_notes() {
    auto listed = vault_list_notes(vault);
    EXPECT_TRUE(listed) << listed.error().message;
    return listed ? listed->size() : 0;
  }
  // The user's text kept as a note of its own: listed, under another id.
  void expect_listed_copy(const fs::path& copy, const NoteRecord& mine) {
    const std::string name = copy.filename().string();
    // Leaves only this helper when it fails; the calling test goes on.
    ASSERT_TRUE(note_id_from_file_name(name)) << name;
    auto read = find_note(vault, *note_id_from_file_name(name));
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_NE(read->note.id, mine.note.id);
    EXPECT_EQ(read->body, mine.body);
    EXPECT_EQ(read->note.created, mine.note.created);
  }
  // Changes the body alone. The updated time stays as it was, so the saved file can be compared
  // byte for byte with canonical(note_text(...)).
  static NoteRecord edited(const NoteBase& base, std::string body) {
    NoteRecord record = base.record;
    record.body = std::move(body);
    return record;
  }
  // Saves as an editor does: while the file is settling, it waits and
  // tries again.
  NoteSaveResult save(const NoteBase& base, const NoteRecord& record) {
    // The limit keeps a file that never settles from hanging the test: the unsettled result is
    // returned and the caller's check of the outcome fails.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (;;) {
      auto result = save_note_over(vault, base, record);
      EXPECT_TRUE(result) << result.error().message;
      if (!result) return {};
      if (result->outcome != NoteSaveOutcome::unsettled ||
          std::chrono::steady_clock::now() > deadline)
        return *result;
      std::this_thread::sleep_for(50ms);
    }
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(root()))
      out.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order.
    std::sort(out.begin(), out.end());
    return out;
  }

  TempFolder folder;
  Vault vault;
};

TEST_F(NoteSaveTest, AnUnchangedNoteIsSavedAndTheNewBaseTakesTheNextSave) {
  NoteBase base = open_note("first");
  NoteSaveResult result = save(base, edited(base, "first\nsecond"));
  EXPECT_EQ(result.outcome, NoteSaveOutcome::saved);
  EXPECT_EQ(read_file(note_path()), canonical(note_text("first\nsecond")));
  EXPECT_EQ(result.saved.body, "first\nsecond");
  // The base returned holds the bytes just written, which is what lets the next save see the file
  // as unchanged.
  EXPECT_EQ(result.base.file_text, canonical(note_text("first\nsecond")));

  // Over its own write, with the base it got back: saved again, no merge.
  NoteSaveResult again = save(result.base, edited(result.base, "third"));
  EXPECT_EQ(again.outcome, NoteSaveOutcome::saved);
  EXPECT_EQ(read_file(note_path()), canonical(note_text("third")));
  // The exact list also shows that no conflict copy or temporary file stays behind in the vault.
  EXPECT_EQ(names(),
            (std::vector<std::string>{std::string(kName), "INDEX.md", "SKILL.md", "attachments"}));
}

TEST_F(NoteSaveTest, AnOutsideChangeToAnotherLineIsMergedWithTheUsersChange) {
  NoteBase base = open_note("one\ntwo\nthree");
  // The outside program changes the third line and adds a due date; the user changes the first
  // line, so both sides can be kept.
  write_file(note_path(), note_text("one\ntwo\nthree, said the agent", "due: '2026-04-01'\n"));
  NoteSaveResult result = save(base, edited(base, "one (typed)\ntwo\nthree"));
  EXPECT_EQ(result.outcome, NoteSaveOutcome::merged);
  EXPECT_EQ(result.saved.body, "one (typed)\ntwo\nthree, said the agent");
  EXPECT_EQ(result.saved.note.due, "2026-04-01");
  EXPECT_EQ(read_file(note_path()),
            canonical(note_text("one (typed)\ntwo\nthree, said the agent", "due: '2026-04-01'\n")));
  // The new base is the merged file, not the user's version, or the next save would take the merge
  // for another outside change.
  EXPECT_EQ(result.base.file_text, read_file(note_path()));
  EXPECT_EQ(note_files(), 1u);
}

TEST_F(NoteSaveTest, FrontMatterKeysMergeOneByOne) {
  NoteBase base = open_note("body");
  write_file(note_path(), note_text("body", "due: '2026-04-01'\n"));
  // The user sets pin and tags while the file gained a due date, so no key was changed on both
  // sides.
  NoteRecord mine = edited(base, "body");
  mine.note.pin = true;
  mine.note.tags = {"work"};
  NoteSaveResult result = save(base, mine);
  EXPECT_EQ(result.outcome, NoteSaveOutcome::merged);
  EXPECT_TRUE(result.saved.note.pin);
  EXPECT_EQ(result.saved.note.tags, std::vector<std::string>{"work"});
  EXPECT_EQ(result.saved.note.due, "2026-04-01");

  // The same key set to different values on both sides is a conflict.
  write_file(note_path(), note_text("body", "due: '2026-05-05'\n"));
  // The base has due 2026-04-01, the file 2026-05-05 and the user 2026-06-06: neither side kept
  // the old value, so there is no way to pick one.
  NoteRecord again = result.saved;
  again.note.due = "2026-06-06";
  EXPECT_EQ(save(result.base, again).outcome, NoteSaveOutcome::conflict);
}

TEST_F(NoteSaveTest, OverlappingChangesKeepTheirsInTheNoteAndTheUsersTextInACopy) {
  NoteBase base = open_note("one\ntwo");
  const std::string theirs = note_text("one\ntwo rewritten outside");
  write_file(note_path(), theirs);
  NoteRecord mine = edited(base, "one\ntwo typed by the user");
  NoteSaveResult result = save(base, mine);
  ASSERT_EQ(result.outcome, NoteSaveOutcome::conflict);
  // Compared with the raw text: in a conflict the note is not even rewritten in Kiv's own form.
  EXPECT_EQ(read_file(note_path()), theirs);
  ASSERT_TRUE(result.conflict_copy);
  expect_listed_copy(*result.conflict_copy, mine);
  // The result describes what is on disk, so the editor can go on from their version while the
  // user's text is in the copy.
  EXPECT_EQ(result.saved.body, "one\ntwo rewritten outside");
  EXPECT_EQ(result.base.file_text, theirs);

  // A second clash makes another note and leaves the first copy be.
  write_file(note_path(), note_text("one\ntwo, third version"));
  const NoteRecord again = edited(result.base, "one\ntwo, user again");
  NoteSaveResult second = save(result.base, again);
  ASSERT_EQ(second.outcome, NoteSaveOutcome::conflict);
  ASSERT_TRUE(second.conflict_copy);
  EXPECT_NE(*second.conflict_copy, *result.conflict_copy);
  expect_listed_copy(*second.conflict_copy, again);
  expect_listed_copy(*result.conflict_copy, mine);
  // The note itself and the two copies.
  EXPECT_EQ(listed_notes(), 3u);
}

TEST_F(NoteSaveTest, AFileStillBeingWrittenIsWaitedOutAndNothingIsWritten) {
  NoteBase base = open_note("one\ntwo");
  NoteRecord mine = edited(base, "one\ntwo\ntyped");
  struct Torn {
    const char* name;
    std::string bytes;
  };
  const Torn torn[] = {
      {"front matter opened, never closed", "---\narchived: false\ncreated: '2026-03-14T09"},
      {"front matter that does not parse", "---\ncreated: [\n---\nbody\n"},
  };
  for (const Torn& file : torn) {
    write_file(note_path(), file.bytes);
    std::this_thread::sleep_for(kNoteSettleTime + 100ms);  // settled: only its text is torn
    // Called directly, since save() would keep trying a torn file until its limit.
    auto result = save_note_over(vault, base, mine);
    ASSERT_TRUE(result) << file.name;
    EXPECT_EQ(result->outcome, NoteSaveOutcome::unsettled) << file.name;
    // The base comes back unchanged, so the caller can try again with it later.
    EXPECT_EQ(result->base, base) << file.name;
    EXPECT_EQ(read_file(note_path()), file.bytes) << file.name;
    EXPECT_EQ(note_files(), 1u) << file.name;
    auto read = read_note_base(vault, kName);
    ASSERT_FALSE(read) << file.name;
    EXPECT_EQ(read.error().kind, ErrorKind::parse) << file.name;
  }

  // A whole note written a moment ago may be one part of several writes:
  // the save waits until it has been quiet for a while, then merges.
  write_file(note_path(), note_text("one\ntwo", "due: '2026-04-01'\n"));
  // This has to run within kNoteSettleTime of the write above, so nothing slow may come between
  // them.
  auto early = save_note_over(vault, base, mine);
  ASSERT_TRUE(early);
  EXPECT_EQ(early->outcome, NoteSaveOutcome::unsettled);
  EXPECT_EQ(read_file(note_path()), note_text("one\ntwo", "due: '2026-04-01'\n"));
  // Once the file has rested, the user's third line and the outside due date no longer compete and
  // both are kept.
  NoteSaveResult later = save(base, mine);
  EXPECT_EQ(later.outcome, NoteSaveOutcome::merged);
  EXPECT_EQ(later.saved.body, "one\ntwo\ntyped");
  EXPECT_EQ(later.saved.note.due, "2026-04-01");
}

TEST_F(NoteSaveTest, ABaseToShowIsReadOnlyOnceTheFileHasRested) {
  write_file(note_path(), note_text("the first part of a longer write"));
  auto early = read_settled_note_base(vault, kName);
  ASSERT_FALSE(early);
  EXPECT_EQ(early.error().kind, ErrorKind::parse);
  EXPECT_EQ(early.error().message, "the note is still being written");
  EXPECT_TRUE(read_note_base(vault, kName));  // the plain read takes any age
  std::this_thread::sleep_for(kNoteSettleTime + 100ms);
  auto rested = read_settled_note_base(vault, kName);
  ASSERT_TRUE(rested) << rested.error().message;
  EXPECT_EQ(rested->record.body, "the first part of a longer write");

  // Kiv's own write reads at once.
  NoteSaveResult saved = save(*rested, edited(*rested, "typed here"));
  ASSERT_EQ(saved.outcome, NoteSaveOutcome::saved);
  auto own = read_settled_note_base(vault, kName);
  ASSERT_TRUE(own) << own.error().message;
  EXPECT_EQ(own->record.body, "typed here");
}

TEST_F(NoteSaveTest, AReadOnlyNoteIsNotWrittenAndKeepsItsMode) {
  NoteBase base = open_note("kept");
  fs::permissions(note_path(), fs::perms(0444));
  auto result = save_note_over(vault, base, edited(base, "changed"));
  // A note that may not be written gives an error, not the unsettled outcome, as waiting would not
  // help.
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::permission);
  EXPECT_EQ(read_file(note_path()), note_text("kept"));
  EXPECT_EQ(mode_of(note_path()), fs::perms(0444));

  // The editor can still keep the user's text beside it.
  NoteRecord mine = edited(base, "changed");
  auto copy = write_note_conflict_copy(vault, mine);
  ASSERT_TRUE(copy) << copy.error().message;
  expect_listed_copy(*copy, mine);
  // The copy does not take over the read-only mode of the note.
  EXPECT_EQ(mode_of(*copy), fs::perms(0644));
  EXPECT_EQ(read_file(note_path()), note_text("kept"));
}

TEST_F(NoteSaveTest, ASaveKeepsAPrivateNotePrivate) {
  NoteBase base = open_note("private");
  fs::permissions(note_path(), fs::perms(0600));
  base = read_note_base(vault, kName).value();
  EXPECT_EQ(save(base, edited(base, "still private")).outcome, NoteSaveOutcome::saved);
  // Only the owner may read or write the note, and the save must not widen that, whatever mode a
  // new file would get.
  EXPECT_EQ(mode_of(note_path()), fs::perms(0600));
  EXPECT_EQ(read_file(note_path()), canonical(note_text("still private")));
}

TEST_F(NoteSaveTest, ALinkToANoteInsideTheVaultIsWrittenThroughAndStaysALink) {
  fs::create_directory(root() / "kept");
  const fs::path target = root() / "kept" / "real.md";
  write_file(target, note_text("through the link"));
  // The same target, first as a relative link and then as an absolute one.
  for (const fs::path& link_to : {fs::path("kept/real.md"), target}) {
    // Removes the link and not its target, so the second round still finds the file.
    fs::remove(note_path());
    fs::create_symlink(link_to, note_path());
    auto base = read_note_base(vault, kName);
    ASSERT_TRUE(base) << base.error().message;
    EXPECT_EQ(base->record.body, "through the link");
    auto listed = vault_list_notes(vault);
    ASSERT_TRUE(listed);
    // One note and not two: the target in its subfolder is not listed beside the link.
    ASSERT_EQ(listed->size(), 1u) << link_to;
    EXPECT_EQ((*listed)[0]->body, "through the link");
    NoteSaveResult result = save(*base, edited(*base, "through the link"));
    EXPECT_EQ(result.outcome, NoteSaveOutcome::saved) << link_to;
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(note_path()))) << link_to;
    // The link still has the spelling it was made with, relative or absolute.
    EXPECT_EQ(fs::read_symlink(note_path()), link_to);
    EXPECT_EQ(read_file(target), canonical(note_text("through the link")));
    NoteRecord mine = edited(result.base, "through the link, edited");
    EXPECT_EQ(save(result.base, mine).outcome, NoteSaveOutcome::saved);
    EXPECT_EQ(read_file(target), note_file_text(mine));
    // Puts the outside form back so that the next round starts from the same bytes.
    write_file(target, note_text("through the link"));
  }
}

TEST_F(NoteSaveTest, ALinkLeadingOutsideTheVaultIsNeitherListedNorReadNorWritten) {
  const fs::path secret = folder.path() / "secret.md";
  write_file(secret, note_text("private words"));
  fs::create_symlink(secret, note_path());
  ::testing::internal::CaptureStderr();
  auto listed = vault_list_notes(vault);
  // Lists twice because the message is expected once in all: the second listing must not repeat
  // it.
  auto listed_again = vault_list_notes(vault);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
  EXPECT_TRUE(listed_again->empty());
  EXPECT_EQ(said,
            "kiv: " + note_path().string() + ": not listed: a link to a file outside the vault\n");
  // The index must not pass on the text of a file outside the vault either.
  EXPECT_EQ(read_file(root() / "INDEX.md").find("private"), std::string::npos);

  auto base = read_note_base(vault, kName);
  ASSERT_FALSE(base);
  EXPECT_EQ(base.error().kind, ErrorKind::invalid_input);
  // Built by hand, as a base for this note cannot be read. The save has to refuse the link by
  // itself, without help from the failed read.
  NoteRecord record;
  record.file_name = kName;
  record.note.id = "k3x9q2";
  record.body = "written into the vault";
  auto saved = save_note_over(vault, NoteBase{}, record);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind, ErrorKind::invalid_input);
  EXPECT_EQ(read_file(secret), note_text("private words"));
}

TEST_F(NoteSaveTest, ADeletedNoteIsWrittenAnewButAVanishedVaultIsAnError) {
  NoteBase base = open_note("kept");
  fs::remove(note_path());
  NoteSaveResult result = save(base, edited(base, "kept anyway"));
  // A missing file is no conflict: there is no other version to merge, so the user's text is
  // written again.
  EXPECT_EQ(result.outcome, NoteSaveOutcome::saved);
  EXPECT_EQ(read_file(note_path()), canonical(note_text("kept anyway")));

  fs::rename(root(), folder.path() / "renamed");
  auto gone = save_note_over(vault, result.base, edited(result.base, "lost?"));
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().kind, ErrorKind::not_found);
  // The save must not create the vault folder again, which would leave a lone note where the
  // user's vault used to be.
  EXPECT_FALSE(fs::exists(root()));
  auto listed = vault_list_notes(vault);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().kind, ErrorKind::not_found);
}

// A save killed at any moment leaves the note whole: the old version or the
// new one, never a part, and never a stray conflict copy in its place.
TEST_F(NoteSaveTest, ASaveKilledAtAnyMomentNeverTearsTheNote) {
  std::string long_body;
  // Makes the file large enough that writing it takes time, so that a kill can land in the middle.
  for (int i = 0; i < 20000; ++i) long_body += "\nparagraph " + std::to_string(i);
  NoteBase base = open_note("start");
  // The only whole texts the file may hold. The first is the raw one, as Kiv has not written the
  // note yet; later rounds start from whatever the round before left.
  const std::string versions[] = {note_text("start"), canonical(note_text("a" + long_body)),
                                  canonical(note_text("b" + long_body))};
  int saved_rounds = 0;
  for (int round = 0; round < 40; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      auto opened = open_vault(root());
      // _exit skips destructors, so the child cannot remove the temporary folder that the parent
      // still uses.
      if (!opened) ::_exit(2);
      // Has no end of its own: the child saves until it is killed, switching between the two
      // bodies.
      for (int i = 0;; ++i) {
        auto current = read_note_base(*opened, kName);
        if (!current) continue;
        NoteRecord record = current->record;
        record.body = (i % 2 ? "a" : "b") + long_body;
        (void)save_note_over(*opened, *current, record);
      }
    }
    // The delay runs from 500 to 22434 microseconds over 23 rounds and then starts over, so kills
    // land at different points of a save.
    std::this_thread::sleep_for(std::chrono::microseconds(500 + 997 * (round % 23)));
    ::kill(child, SIGKILL);
    // The child has to be gone before the note is read, or a save could still change it between
    // the checks.
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string now = read_file(note_path());
    EXPECT_TRUE(now == versions[0] || now == versions[1] || now == versions[2])
        << "round " << round << ": " << now.size() << " bytes";
    // Once a save has landed the first text does not return, so this counts that round and those
    // after it.
    if (now != versions[0]) ++saved_rounds;
  }
  EXPECT_GT(saved_rounds, 0);  // the kills did land among saves
  EXPECT_EQ(note_files(), 1u);
  EXPECT_TRUE(read_note_base(vault, kName));
}

}  // namespace
}  // namespace kiv::core
