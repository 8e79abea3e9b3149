// Every command the vault's guide documents, run as the real program
// against a temporary vault, with the note files read back.

#include <gmock/gmock.h>

#include <chrono>

#include "kiv-core/format.h"
#include "kiv-core/rfc3339.h"
#include "kiv-core/vault.h"
#include "kiv_program.h"

namespace kiv::cli::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

class KivCommands : public CliHome {};

TEST_F(KivCommands, AddWritesANoteFromTheCommandLineAndTheIndex) {
  const std::string id = added("Buy oat milk");
  const core::NoteRecord record = note(id);
  EXPECT_EQ(record.body, "Buy oat milk");
  EXPECT_EQ(record.note.source, "cli");
  EXPECT_EQ(record.note.id, id);
  // Eleven characters come before the id in a file name; what follows them must be exactly the id
  // and ".md".
  EXPECT_EQ(record.file_name.substr(11), id + ".md");
  EXPECT_THAT(testkit::read_file(vault() / "INDEX.md"), HasSubstr("Buy oat milk"));
  EXPECT_TRUE(std::filesystem::exists(vault() / "SKILL.md"));

  // Words are one text, standard input stands in for "-", and --due sets
  // the reminder.
  std::string words = ok({"add", "Call", "the", "plumber", "--due", "+2h"});
  // The output is the id and a line feed, which has to go before the id can match a file.
  words.pop_back();
  EXPECT_EQ(note(words).body, "Call the plumber");
  auto due = core::parse_rfc3339(note(words).note.due);
  ASSERT_TRUE(due);
  const auto ahead = *due - std::chrono::system_clock::now();
  // The clock is read after the command has run, so slightly less than 120 minutes remain. The
  // lower bound leaves ten minutes for a slow run, the upper one a minute for rounding.
  EXPECT_GT(ahead, std::chrono::minutes(110));
  EXPECT_LT(ahead, std::chrono::minutes(121));
  std::string piped = ok({"add", "-"}, "# Long thought\n\nwith lines\n");
  piped.pop_back();
  // The final line feed of the input is dropped, while the blank line inside the text stays.
  EXPECT_EQ(note(piped).body, "# Long thought\n\nwith lines");
}

TEST_F(KivCommands, ListPrintsTheInboxOneNoteALine) {
  const std::string first = added("First thing");
  const std::string second = added("Second thing");
  const std::string gone = added("Archived thing");
  ok({"archive", gone});
  // Pinned first, then newest first: pin the older one by hand, as an
  // agent editing the front matter would.
  core::NoteRecord pinned = note(first);
  pinned.note.pin = true;
  testkit::write_file(file_of(first), core::note_file_text(pinned));
  // Without the pin the second note would come first, being newer. The pin was written straight
  // into the file, so this also shows that list picks up edits made without kiv. The archived note
  // is left out.
  EXPECT_EQ(ok({"list"}), first + "\tFirst thing\n" + second + "\tSecond thing\n");
}

TEST_F(KivCommands, SearchFindsNotesInTheInboxAndTheArchive) {
  const std::string milk = added("Oat MILK");
  const std::string bread = added("Bread");
  const std::string old = added("Milk the cow");
  ok({"archive", old});
  ok({"tag", bread, "dairy-free"});
  const std::string found = ok({"search", "milk"});
  // Looking for each line separately leaves the order of the two matches open. Case does not
  // matter: "milk" finds both "MILK" and "Milk".
  EXPECT_THAT(found, HasSubstr(milk + "\tOat MILK\n"));
  EXPECT_THAT(found, HasSubstr(old + "\tMilk the cow\n"));
  EXPECT_THAT(found, ::testing::Not(HasSubstr(bread)));
  // "dairy" appears only in the tag "dairy-free", so tags are searched too, and part of one is
  // enough.
  EXPECT_EQ(ok({"search", "dairy"}), bread + "\tBread\n");
  // Finding nothing is a success with empty output, since ok() also expects status 0.
  EXPECT_EQ(ok({"search", "nothing", "like", "this"}), "");
}

TEST_F(KivCommands, DoneMarksTheNoteDone) {
  const std::string id = added("Pay rent");
  const std::string before = note(id).note.updated;
  // The start of an id is enough to name a note; here four of its six characters, with a single
  // note in the vault.
  EXPECT_EQ(ok({"done", id.substr(0, 4)}), "");
  EXPECT_TRUE(note(id).note.done);
  // Not strictly greater, because both times can be equal when the command follows quickly. They
  // are compared as text.
  EXPECT_GE(note(id).note.updated, before);
}

TEST_F(KivCommands, ArchiveAndUnarchiveMoveTheNote) {
  const std::string id = added("Old idea");
  ok({"archive", id});
  EXPECT_TRUE(note(id).note.archived);
  EXPECT_EQ(ok({"list"}), "");
  // A file name is accepted in place of an id. file_of looks only at the top of the vault folder,
  // so finding the note there shows that archiving leaves its file in that folder.
  ok({"unarchive", file_of(id).filename().string()});
  EXPECT_FALSE(note(id).note.archived);
  EXPECT_EQ(ok({"list"}), id + "\tOld idea\n");
}

TEST_F(KivCommands, TagAndUntagChangeTheTags) {
  const std::string id = added("Plan the trip");
  ok({"tag", id, "#travel"});
  // The leading "#" was dropped by the first call, so this is the same tag again and must not be
  // stored twice.
  ok({"tag", id, "travel"});
  ok({"tag", id, "summer"});
  EXPECT_THAT(note(id).note.tags, ElementsAre("travel", "summer"));
  ok({"untag", id, "travel"});
  EXPECT_THAT(note(id).note.tags, ElementsAre("summer"));
}

TEST_F(KivCommands, SectionFilesTheNoteAndNoNameFilesItBack) {
  const std::string work = added("Quarterly report");
  const std::string id = added("Email Sam");
  // This has to come first: it brings "Work" into being, and the next call takes over that
  // spelling.
  ok({"section", work, "Work"});
  ok({"section", id, "work"});  // the existing section, whatever the case
  EXPECT_EQ(note(id).note.section, "Work");
  ok({"section", id, "Side", "projects"});
  EXPECT_EQ(note(id).note.section, "Side projects");
  ok({"section", id});
  EXPECT_EQ(note(id).note.section, "");
  // "Inbox" is not stored as a section name; it clears the section, just as giving no name does.
  ok({"section", work, "Inbox"});
  EXPECT_EQ(note(work).note.section, "");
}

TEST_F(KivCommands, AppendAddsAParagraph) {
  const std::string id = added("Groceries");
  ok({"append", id, "- eggs"});
  ok({"append", id, "-"}, "- flour\n");
  // Each append is set off by a blank line, and the line feed that ended the piped text is gone.
  EXPECT_EQ(note(id).body, "Groceries\n\n- eggs\n\n- flour");
}

TEST_F(KivCommands, DueSetsAndClearsTheReminder) {
  const std::string id = added("Dentist");
  // A time without an offset is read in the local zone, which the fixture sets to UTC, so 14:30
  // stays 14:30Z. Below, a date alone means 09:00, and 08:00 at +02:00 becomes 06:00Z.
  EXPECT_EQ(ok({"due", id, "2026-11-20 14:30"}), "2026-11-20T14:30:00.000Z\n");
  EXPECT_EQ(note(id).note.due, "2026-11-20T14:30:00.000Z");
  // A reminder already shown is shown again for a new time.
  core::NoteRecord shown = note(id);
  // A reminder counts as shown when this field holds its due time, so the file is written as if
  // that had already happened.
  shown.note.reminded = shown.note.due;
  testkit::write_file(file_of(id), core::note_file_text(shown));
  EXPECT_EQ(ok({"due", id, "2026-11-21"}), "2026-11-21T09:00:00.000Z\n");
  EXPECT_EQ(note(id).note.reminded, "");
  EXPECT_EQ(ok({"due", id, "2026-11-21T08:00:00+02:00"}), "2026-11-21T06:00:00.000Z\n");
  EXPECT_EQ(ok({"due", id}), "");
  EXPECT_EQ(note(id).note.due, "");
  // Clearing removes the whole line from the file instead of leaving an empty value.
  EXPECT_EQ(testkit::read_file(file_of(id)).find("due:"), std::string::npos);
}

TEST_F(KivCommands, PathPrintsTheNoteFile) {
  const std::string id = added("Where am I");
  EXPECT_EQ(ok({"path", id}), file_of(id).string() + "\n");
}

TEST_F(KivCommands, PromptPrintsWhatSendingToAnAgentHandsIt) {
  const std::string first = added("Fix the login bug\n\nIt fails on Safari.");
  const std::string second = added("Add a test for it");
  core::NoteRecord a = note(first), b = note(second);
  const std::vector<core::NoteRecord> both = {b, a};
  // The notes are handed over in the order of the arguments, not by age: the newer one is named
  // first here.
  EXPECT_EQ(ok({"prompt", second, first}), core::agent_prompt_text(both) + "\n");
  EXPECT_EQ(ok({"prompt", first}), core::agent_prompt_text(std::vector{a}) + "\n");
  EXPECT_THAT(ok({"prompt", first}), HasSubstr("It fails on Safari."));
}

TEST_F(KivCommands, VaultPrintsTheFolderFromFlagEnvironmentOrSettings) {
  EXPECT_EQ(ok({"vault"}), vault().string() + "\n");
  // The flag wins over KIV_VAULT, and the folder is printed although the test never creates it.
  EXPECT_EQ(ok({"--vault", "/srv/other", "vault"}), "/srv/other\n");
  ::unsetenv("KIV_VAULT");
  // With neither flag, variable nor settings file, the folder falls back to one under HOME. The
  // settings file written next replaces that default, with "~" expanded. SetUp sets KIV_VAULT
  // again for the next test.
  EXPECT_EQ(ok({"vault"}), (home.path() / "Documents/Kiv").string() + "\n");
  home.write("config/Kiv/settings.json", "{\"vaultPath\": \"~/Notes\"}");
  EXPECT_EQ(ok({"vault"}), (home.path() / "Notes").string() + "\n");
  ::setenv("KIV_VAULT", "", 1);  // empty counts as unset
  EXPECT_EQ(ok({"vault"}), (home.path() / "Notes").string() + "\n");
}

TEST_F(KivCommands, TheVaultFlagPicksAnotherVault) {
  testkit::TempFolder other;
  std::string id = ok({"--vault", other.path().string(), "add", "Elsewhere"});
  id.pop_back();
  // The flag works after the command as well as before it.
  EXPECT_EQ(ok({"list", "--vault", other.path().string()}), id + "\tElsewhere\n");
  EXPECT_EQ(ok({"list"}), "");
}

TEST_F(KivCommands, FailuresSayWhyOnStandardErrorAndChangeNothing) {
  const std::string id = added("Keep me");
  const std::string before = testkit::read_file(file_of(id));
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  };
  // Status 2 means the command line itself was refused: an unknown command, wrong operands or an
  // unreadable time. Status 1 means it was understood but could not be carried out, as with an
  // unknown id, an empty text or a missing vault.
  const Case cases[] = {
      {{"done", "zzzzzz"}, 1, "kiv: no kiv zzzzzz\n"},
      {{"prompt", id, "zzzzzz"}, 1, "kiv: no kiv zzzzzz\n"},
      {{"path", "zzzzzz"}, 1, "kiv: no kiv zzzzzz\n"},
      {{"frobnicate"}, 2, "kiv: unknown command \"frobnicate\" (kiv --help lists the commands)\n"},
      {{"due", id, "someday"}, 2, "kiv: can't read the time \"someday\"\n"},
      {{"add", "x", "--due", "+5s"}, 2, "kiv: can't read the time \"+5s\"\n"},
      {{"done"}, 2, "kiv: usage: kiv done <id>\n"},
      {{"done", id, "extra"}, 2, "kiv: usage: kiv done <id>\n"},
      {{"list", "--due", "+1h"}, 2, "kiv: --due is for add; use kiv due <id> <when>\n"},
      {{"add", "   "}, 1, "kiv: the note has no text\n"},
      {{"tag", id, "#"}, 1, "kiv: the tag is empty\n"},
      {{"--vault", (home.path() / "missing").string(), "list"},
       1,
       "kiv: no vault at " + (home.path() / "missing").string() + "\n"},
  };
  for (const Case& c : cases) {
    KivRun run = run_kiv(c.arguments);
    EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(run.err, c.err);
    // For prompt with one good and one unknown id, this means the good note is not printed either.
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(testkit::read_file(file_of(id)), before);
  // Only the first note is listed, so the refused add commands left nothing behind.
  EXPECT_EQ(ok({"list"}), id + "\tKeep me\n");
  EXPECT_FALSE(std::filesystem::exists(home.path() / "missing"));
}

TEST_F(KivCommands, HelpListsTheCommandsAndKeepsTheToolingHelp) {
  // Not ok(), which expects an empty standard error: the help is printed there, with status 0.
  KivRun run = run_kiv({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* command :
       {"list", "search <query>", "add \"text\" [--due <when>]", "done <id>", "archive <id>",
        "unarchive <id>", "tag <id> <tag>", "untag <id> <tag>", "section <id> [name]",
        "append <id> \"text\"", "due <id> [when]", "path <id>", "prompt <id> [id...]", "vault",
        "mcp", "--vault <dir>", "KIV_VAULT"})
    EXPECT_THAT(run.err, HasSubstr(command));
  EXPECT_THAT(run.err, HasSubstr("--snap out.png"));
}

}  // namespace
}  // namespace kiv::cli::testing
