/*
 * Drives a vault, a folder of Markdown notes, through its calls and checks the files on disk as
 * well as the returned records. Tests plant files by hand, open the vault, act on it and read the
 * files back. Saving a note also brings INDEX.md up to date, but files planted by hand show up
 * there only after write_index or a save, so the order of these steps matters. The guide text and
 * the helpers that edit a sorted list of notes are tested without a folder.
 */
#include "kiv-core/vault.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <thread>

#include "crypto/sha256.h"
#include "kiv-core/replace_listed_note.h"
#include "kiv-core/skill.h"
#include "temp_folder.h"

namespace kiv::core {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

std::string hex_sha256(const std::string& bytes) {
  return crypto::sha256_hex(std::string_view(bytes));
}

// The front matter must end with its own newline, because the closing fence is appended straight
// after it: note_text("a: 1\n", "x") gives "---\na: 1\n---\nx\n".
std::string note_text(std::string_view front_matter, std::string_view body) {
  return "---\n" + std::string(front_matter) + "---\n" + std::string(body) + "\n";
}

class VaultTest : public ::testing::Test {
 protected:
  // A failed open is recorded with EXPECT, since ASSERT needs a void function; the test then goes
  // on with an empty Vault. Tests that expect a failure call open_vault themselves.
  Vault open() {
    auto vault = open_vault(folder.path());
    EXPECT_TRUE(vault) << vault.error().message;
    return vault.value_or(Vault{});
  }
  fs::path at(std::string_view name) const { return folder.path() / name; }

  TempFolder folder;
};

TEST(SkillText, HasTheExactBytesWithTheCommandFilledIn) {
  std::string text = skill_text("/opt/kiv/kiv");
  // The template has 3005 bytes and holds the nine-byte {KIV_CLI} 19 times. This twelve-byte
  // command adds 3 bytes in each place: 3005 + 19 * 3 = 3062.
  EXPECT_EQ(text.size(), 3062u);
  // Size, digest and newline count pin the exact text, so a change of wording has to update them,
  // and the 3005 below if the length moves.
  EXPECT_EQ(hex_sha256(text), "ebe5a844aaf19bc49fd8ae14402ec2c3e4ae190d816e43df885849c44910e708");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 99);
  // A three-byte command saves 6 bytes in each place: 3005 - 114 = 2891. The -114 becomes unsigned
  // before the addition, and the wraparound cancels out.
  EXPECT_EQ(skill_text("kiv").size(), 3005u + 19 * (3 - 9));
  EXPECT_EQ(skill_text("kiv").find("{KIV_CLI}"), std::string::npos);
  EXPECT_TRUE(cli_command().ends_with("/kiv"));
  std::string agent = agent_skill_document();
  // The agent document is 232 bytes of its own on top of the guide with the default command, so
  // the two sizes move together.
  EXPECT_EQ(agent.size(), 232u + skill_text().size());
  EXPECT_TRUE(agent.starts_with("---\nname: kiv\ndescription: >\n"));
}

TEST_F(VaultTest, OpeningAnEmptyFolderWritesTheIndexAndTheGuide) {
  open();
  EXPECT_TRUE(fs::is_directory(at("attachments")));
  EXPECT_EQ(read_file(at("INDEX.md")), kIndexHeader);
  // Pins the length separately, because the comparison above reads the same constant and would
  // follow a change to it.
  EXPECT_EQ(std::string(kIndexHeader).size(), 77u);
  EXPECT_EQ(read_file(at("SKILL.md")), skill_text());
}

// An INDEX.md that is already there is left alone, while SKILL.md is judged by its content at each
// open: a user's own text stays, an old guide gives way to the current one.
TEST_F(VaultTest, OpeningKeepsAnExistingIndexAndAnEditedGuide) {
  write_file(at("INDEX.md"), "mine\n");
  write_file(at("SKILL.md"), "my own guide\n");
  open();
  EXPECT_EQ(read_file(at("INDEX.md")), "mine\n");
  EXPECT_EQ(read_file(at("SKILL.md")), "my own guide\n");
  write_file(at("SKILL.md"), "old guide: Contents/Helpers/drov\n");
  open();
  EXPECT_EQ(read_file(at("SKILL.md")), skill_text());
  // 0xFF cannot occur in UTF-8, so this file does not decode as text and is replaced like an old
  // guide.
  write_file(at("SKILL.md"), "\xFF not text\n");
  open();
  EXPECT_EQ(read_file(at("SKILL.md")), skill_text());
  // The guide of earlier Linux builds pointed agents at an app bundle.
  write_file(at("SKILL.md"), "If Kiv is not in Applications, use `Kiv.app/Contents/Helpers/kiv`\n");
  open();
  EXPECT_EQ(read_file(at("SKILL.md")), skill_text());
}

TEST_F(VaultTest, OpeningSweepsStaleTempFilesUnlessTheCallerSweepsThem) {
  const char* stale = ".2026-03-14-k3x9q2.md.0123456789abcdef.tmp";
  // The file is planted anew in each round, so neither round depends on the other. by_caller must
  // leave it in place; at_open must have removed it by the time open_vault returns.
  for (const TempFileSweep sweep : {TempFileSweep::by_caller, TempFileSweep::at_open}) {
    write_file(at(stale), "half a note");
    // Backdated so that it has the age of an abandoned write; a temp file written just now could
    // belong to a save still under way.
    fs::last_write_time(at(stale), fs::file_time_type::clock::now() - std::chrono::minutes(10));
    ASSERT_TRUE(open_vault(folder.path(), sweep));
    EXPECT_EQ(fs::exists(at(stale)), sweep == TempFileSweep::by_caller);
  }
}

TEST(SkillText, SaysWhereTheCommandLivesOnLinux) {
  const std::string text = skill_text("/opt/kiv/kiv");
  EXPECT_EQ(text.find(".app"), std::string::npos);
  EXPECT_EQ(text.find("Applications"), std::string::npos);
  EXPECT_NE(text.find("`/opt/kiv/kiv <command>`\n\nThat is the `kiv` executable next to the "
                      "running Kiv."),
            std::string::npos);
  EXPECT_NE(text.find("`~/.local/bin/kiv`"), std::string::npos);
  // The current guide has to pass the staleness check itself, or a guide just written would count
  // as old at the next open.
  EXPECT_FALSE(is_outdated_guide(text));
}

TEST_F(VaultTest, OpeningFailsWhenAttachmentsCannotBeMade) {
  // A regular file under this name blocks the directory. Opening must report that and leave the
  // file's content as it was.
  write_file(at("attachments"), "a file where the folder belongs");
  auto vault = open_vault(folder.path());
  ASSERT_FALSE(vault);
  EXPECT_EQ(read_file(at("attachments")), "a file where the folder belongs");
}

// Four of the nine planted entries are listed, and the rest are passed over without failing the
// listing. Uppercase ids, other extensions, names without date and id, and directories do not
// count as notes.
TEST_F(VaultTest, ListsReadableNotesPinnedFirstThenNewest) {
  Vault vault = open();
  write_file(at("2026-03-14-aaaaaa.md"),
             note_text("created: 2026-03-14T09:00:00.000Z\npin: true\n", "a"));
  write_file(at("2026-03-14-bbbbbb.md"), note_text("created: 2026-03-14T10:00:00.000Z\n", "b"));
  write_file(at("2026-03-14-cccccc.md"), note_text("created: 2026-03-14T11:00:00.000Z\n", "c"));
  // The repeated key makes the front matter unreadable, so this note is left out although its name
  // is fine.
  write_file(at("2026-03-14-dddddd.md"), note_text("pin: true\npin: false\n", "duplicate key"));
  write_file(at("notes.md"), "Just a line\n");
  write_file(at("2026-03-14-k3x9q2.txt"), "Just a line\n");
  write_file(at("2026-03-14-K3X9Q2.md"), "Just a line\n");
  fs::create_directory(at("2026-03-14-eeeeee.md"));
  // Undecodable bytes do not exclude a note: 0xFF comes back as U+FFFD, the bytes EF BF BD. Having
  // no created time, it sorts last.
  write_file(at("2026-03-14-ffffff.md"), "bad \xFF bytes\n");
  auto notes = vault_list_notes(vault);
  ASSERT_TRUE(notes);
  ASSERT_EQ(notes->size(), 4u);
  EXPECT_EQ((*notes)[0]->file_name, "2026-03-14-aaaaaa.md");
  EXPECT_EQ((*notes)[1]->file_name, "2026-03-14-cccccc.md");
  EXPECT_EQ((*notes)[2]->file_name, "2026-03-14-bbbbbb.md");
  EXPECT_EQ((*notes)[3]->body, "bad \xEF\xBF\xBD bytes");
}

// The cache key is the file's identity, size, modification and change
// time: a same-size rewrite that puts the modification time back (rsync -t,
// cp -p, a restore) still moves the change time, and is seen.
TEST_F(VaultTest, ParsesAFileAgainWhenItChangesEvenAtTheSameSizeAndTime) {
  Vault vault = open();
  fs::path file = at("2026-03-14-k3x9q2.md");
  write_file(file, "first\n");
  auto time = fs::last_write_time(file);
  ASSERT_EQ(find_note(vault, "k3x9q2")->body, "first");
  EXPECT_EQ(find_note(vault, "k3x9q2")->body, "first");
  write_file(file, "other\n");  // same size
  // With six bytes before and after and the old modification time put back, neither size nor that
  // time can reveal the rewrite.
  fs::last_write_time(file, time);
  EXPECT_EQ(find_note(vault, "k3x9q2")->body, "other");

  fs::path broken = at("2026-03-14-zzzzzz.md");
  write_file(broken, note_text("a: [\n", "x"));
  time = fs::last_write_time(broken);
  // The unclosed YAML list makes the lookup fail. Asking again through a copy covers a failure
  // answered from the shared cache, which must not outlast the change to the file below.
  EXPECT_FALSE(find_note(vault, "zzzzzz"));
  Vault copy = vault;  // copies share the cache
  EXPECT_FALSE(find_note(copy, "zzzzzz"));
  write_file(broken, note_text("a: 1\n", "x"));  // same size, same time, now readable
  fs::last_write_time(broken, time);
  EXPECT_TRUE(find_note(copy, "zzzzzz"));
}

// A reference may be the id, the file name with or without .md, or a prefix of the id that fits
// exactly one note. k3 fits both k3x9q2 and k3ab12, so it finds neither.
TEST_F(VaultTest, FindsNotesByIdFileNameOrUniquePrefix) {
  Vault vault = open();
  write_file(at("2026-03-14-k3x9q2.md"), "a\n");
  write_file(at("2026-03-14-k3ab12.md"), "b\n");
  struct Case {
    const char* reference;
    const char* found;  // nullptr: "no kiv <reference>"
  } cases[] = {
      {"k3x9q2", "2026-03-14-k3x9q2.md"},
      {"2026-03-14-k3x9q2.md", "2026-03-14-k3x9q2.md"},
      {"2026-03-14-k3x9q2", "2026-03-14-k3x9q2.md"},
      {"k3x", "2026-03-14-k3x9q2.md"},
      {"k3a", "2026-03-14-k3ab12.md"},
      {"k3", nullptr},
      {"K3X", nullptr},
      {"k3x9q2z", nullptr},
      {"", nullptr},
      {"k3x9q", "2026-03-14-k3x9q2.md"},
      {"zz", nullptr},
  };
  for (const auto& c : cases) {
    auto found = find_note(vault, c.reference);
    if (c.found) {
      ASSERT_TRUE(found) << c.reference;
      EXPECT_EQ(found->file_name, c.found);
    } else {
      ASSERT_FALSE(found) << c.reference;
      // Ambiguous, empty and uppercase references give the same error as unknown ones, so a caller
      // cannot tell ambiguity from absence.
      EXPECT_EQ(found.error(), (Error{ErrorKind::not_found, std::string("no kiv ") + c.reference}));
    }
  }
}

TEST_F(VaultTest, SavesWholeNotesAndKeepsTheIndexCurrent) {
  Vault vault = open();
  write_file(at("2026-03-01-k3x9qa.md"),
             "---\ncreated: 2026-03-01T09:00:00.000Z\ndone: true\npin: true\ntags:\n- work\n- "
             "ideas\n---\n# Buy stamps\n");
  write_file(at("2026-03-02-aaaaaa.md"), note_text("archived: true\n", "archived"));
  write_file(at("2026-03-03-bbbbbb.md"), note_text("created: 2026-03-03T09:00:00.000Z\n", ""));
  ASSERT_TRUE(write_index(vault));
  // The pinned note leads despite its older date, a done title is struck through, the heading
  // loses its #, an empty body becomes Untitled, and the archived note gets no line.
  EXPECT_EQ(read_file(at("INDEX.md")),
            std::string(kIndexHeader) +
                "- [~~Buy stamps~~](./2026-03-01-k3x9qa.md) \xE2\x9C\xA6 `work` `ideas`\n"
                "- [Untitled](./2026-03-03-bbbbbb.md)\n");

  NoteRecord record = *find_note(vault, "bbbbbb");
  // The title comes from the first line, so this body yields the same index line as the empty one
  // did.
  record.body = "Untitled\nsecond line";
  auto index_time = fs::last_write_time(at("INDEX.md"));
  // Lets the clock move on, so that an index rewritten with equal bytes would show a later
  // modification time below.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The record passed in is itself brought up to date, so it can be compared with the stored note
  // without being fetched again.
  ASSERT_TRUE(touch_and_save_note(vault, record));
  EXPECT_NE(record.note.updated, record.note.created);
  EXPECT_EQ(fs::last_write_time(at("INDEX.md")), index_time);  // its bytes did not change
  EXPECT_EQ(*find_note(vault, "bbbbbb"), record);

  record.body = "New title";
  ASSERT_TRUE(save_note(vault, record));
  EXPECT_NE(read_file(at("INDEX.md")).find("- [New title](./2026-03-03-bbbbbb.md)\n"),
            std::string::npos);
}

// Agents read INDEX.md line by line: a note that is one huge line, or has
// huge tags, still gets one line of sane length.
TEST_F(VaultTest, IndexLinesStaySaneForHugeTitlesAndTags) {
  Vault vault = open();
  std::string front = "---\ncreated: 2026-03-01T09:00:00.000Z\ntags:\n- short\n";
  // Twenty tags of over 100 bytes make more than 2000 bytes, about twice what the line may hold,
  // so some must be left out. The 3 MiB title is cut to 300 characters.
  for (int i = 0; i < 20; ++i) front += "- tag" + std::to_string(i) + std::string(100, 't') + "\n";
  write_file(at("2026-03-01-k3x9qa.md"), front + "---\n" + std::string(3 << 20, 'w') + "\n");
  ASSERT_TRUE(write_index(vault));
  const std::string index = read_file(at("INDEX.md"));
  ASSERT_TRUE(index.starts_with(kIndexHeader));
  const std::string line = index.substr(kIndexHeader.size());
  EXPECT_TRUE(
      line.starts_with("- [" + std::string(300, 'w') + "](./2026-03-01-k3x9qa.md) `short` `tag0"))
      << line.substr(0, 400);
  // Allows 1024 bytes plus the newline. The newline count below shows that this is one line, so
  // the limit holds for the note as a whole.
  EXPECT_LE(line.size(), 1025u);
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}

// The id and the file name are checked against each other before anything is written, so an
// altered record cannot land in the wrong file. Each of the two is altered in turn, and the stored
// note keeps its content.
TEST_F(VaultTest, RefusesToSaveARecordWhoseNameAndIdDisagree) {
  Vault vault = open();
  write_file(at("2026-03-14-k3x9q2.md"), "kept\n");
  NoteRecord record = *find_note(vault, "k3x9q2");
  record.note.id = "k3x9q3";
  record.body = "changed";
  EXPECT_EQ(save_note(vault, record).error(),
            (Error{ErrorKind::invalid_input, "filename does not match id"}));
  record.note.id = "k3x9q2";
  record.file_name = "notes.md";
  EXPECT_FALSE(save_note(vault, record));
  EXPECT_EQ(read_file(at("2026-03-14-k3x9q2.md")), "kept\n");
}

TEST_F(VaultTest, AnArchivedOnlyVaultHasTheBareHeader) {
  Vault vault = open();
  write_file(at("2026-03-02-aaaaaa.md"), note_text("archived: true\n", "archived"));
  ASSERT_TRUE(write_index(vault));
  EXPECT_EQ(read_file(at("INDEX.md")), kIndexHeader);
}

TEST_F(VaultTest, CreatesNotesWithCleanTagsAndNoEmptyAttachmentFolder) {
  Vault vault = open();
  NewNote input;
  input.body = "\nHello";
  input.source = "note";
  input.tags = {"a", "", "b", "a"};
  // The cost is free-form YAML and has to survive the trip through the file for back->note to
  // equal record->note below.
  input.cost = yaml::Node::mapping({{yaml::Node::string("cleanup"), yaml::Node::plain("0.01")}});
  auto record = create_note(vault, input);
  ASSERT_TRUE(record) << record.error().message;
  // Empty and repeated tags are dropped and the first occurrence keeps its place.
  EXPECT_EQ(record->note.tags, (std::vector<std::string>{"a", "b"}));
  // The name starts with the first ten characters of created, so 2026-03-14T09:00:00.000Z would
  // give 2026-03-14.
  EXPECT_EQ(record->file_name, record->note.created.substr(0, 10) + "-" + record->note.id + ".md");
  EXPECT_EQ(record->note.created, record->note.updated);
  EXPECT_FALSE(fs::exists(at("attachments") / record->note.id));
  auto back = find_note(vault, record->note.id);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->note, record->note);
  EXPECT_EQ(back->body, "Hello");
  EXPECT_NE(read_file(at("INDEX.md")).find("- [Hello](./" + record->file_name + ")"),
            std::string::npos);
}

TEST_F(VaultTest, LinksStoredImagesIntoTheBodyAtTheirOffsets) {
  Vault vault = open();
  struct Case {
    std::string body;
    // Offset 0 puts the link before the first line; an offset inside a line moves to that line's
    // end, so 1 in "ab\ncd" gives "ab\n@\ncd". Past the end counts as the end. In the last case 1
    // falls inside a two-byte character, which stays whole because the link goes after the line.
    std::size_t offset;
    std::string expected;  // with @ for the link
  } cases[] = {
      {"ab\ncd", 1, "ab\n@\ncd"},
      {"ab\ncd", 0, "@\nab\ncd"},
      {"ab\ncd", 99, "ab\ncd\n@"},
      {"ab\n", 3, "ab\n@"},
      {"\xC3\xA9t\xC3\xA9", 1, "\xC3\xA9t\xC3\xA9\n@"},
  };
  for (const auto& c : cases) {
    NewNote input;
    input.body = c.body;
    input.images = {AttachmentBytes{"shot.PNG", "png bytes"}};
    input.image_offsets = {c.offset};
    auto record = create_note(vault, input);
    ASSERT_TRUE(record);
    ASSERT_EQ(record->note.images.size(), 1u);
    const std::string& stored = record->note.images[0];
    // Stored paths are absolute while links are relative to the vault; the extra 1 cuts the
    // separating slash.
    std::string relative = stored.substr(folder.path().string().size() + 1);
    EXPECT_TRUE(relative.starts_with("attachments/" + record->note.id + "/")) << relative;
    EXPECT_TRUE(relative.ends_with(".png"));
    EXPECT_EQ(read_file(stored), "png bytes");
    std::string expected = c.expected;
    // The id and stored name are known only at run time, so the table marks the link with @ and it
    // is filled in here.
    expected.replace(expected.find('@'), 1, "![](" + relative + ")");
    EXPECT_EQ(record->body, expected);
  }
}

// The note file is already on disk when the index fails, so creation counts as a success; a retry
// after an error would make a second note.
TEST_F(VaultTest, CreateReturnsTheNoteWhenOnlyTheIndexCouldNotBeWritten) {
  Vault vault = open();
  fs::remove(at("INDEX.md"));
  fs::create_directory(at("INDEX.md"));  // the index write now fails
  NewNote input;
  input.body = "kept";
  auto record = create_note(vault, input);
  ASSERT_TRUE(record);
  EXPECT_EQ(find_note(vault, record->note.id)->body, "kept");
  EXPECT_FALSE(save_note(vault, *record));  // later saves still report it
}

TEST_F(VaultTest, AVanishedVaultIsAnErrorAndDeletesNothing) {
  Vault vault = open();
  fs::path moved = folder.path().string() + "-moved";
  // The open Vault still points at the old path, where there is now no folder.
  fs::rename(folder.path(), moved);
  auto notes = vault_list_notes(vault);
  EXPECT_FALSE(notes);
  EXPECT_EQ(notes.error().kind, ErrorKind::not_found);
  EXPECT_FALSE(create_note(vault, NewNote{}));
  // This also guards against a rebuilt vault: had create_note put files at the old path, renaming
  // onto a folder that is not empty would throw.
  fs::rename(moved, folder.path());
  EXPECT_TRUE(fs::exists(at("INDEX.md")));
}

// The helpers expect a list already in order, pinned first and then newest by created. They match
// by file name and place the new record by its new values: b, last with created 1, moves to the
// front once it is pinned with 5.
TEST(ReplaceListedNote, SwapsPutsAndDropsNotesAndKeepsTheListingsOrder) {
  auto note = [](std::string name, std::string created, bool pin) {
    NoteRecord record;
    record.file_name = std::move(name);
    record.note.created = std::move(created);
    record.note.pin = pin;
    return std::make_shared<const NoteRecord>(std::move(record));
  };
  // Renders a list as names in order, with * for a pin, so one string shows both position and
  // swapped-in record.
  auto names = [](const std::vector<NoteRef>& notes) {
    std::string out;
    for (const NoteRef& n : notes) out += n->file_name + (n->note.pin ? "*" : "") + " ";
    return out;
  };
  struct Case {
    NoteRef record;
    std::string shown;
  };
  const Case cases[] = {
      {note("b", "5", true), "b* a* c d "},  // pinned: up among the pins
      {note("b", "0", true), "a* b* c d "},  // after the newer pin
      {note("a", "4", false), "a c d b "},   // unpinned: among the others by date
      {note("c", "3", false), "a* c d b "},  // same place: swapped in
      {note("z", "9", true), "a* c d b "},   // not listed: nothing
  };
  std::vector<NoteRef> notes{note("a", "4", true), note("c", "3", false), note("d", "2", false),
                             note("b", "1", false)};
  ASSERT_EQ(names(notes), "a* c d b ");
  for (const Case& c : cases) {
    // Each case edits its own copy of the list. The copies share the notes, but those are const,
    // so nothing carries over.
    std::vector<NoteRef> changed = notes;
    replace_listed_note(changed, c.record);
    EXPECT_EQ(names(changed), c.shown) << c.record->file_name;
  }
  // A note not listed yet goes in where the order puts it; a listed one is
  // swapped as above; a dropped one leaves the rest in order.
  const Case put_cases[] = {
      {note("z", "9", true), "z* a* c d b "},
      {note("z", "3", false), "a* c z d b "},
      {note("b", "1", true), "a* b* c d "},  // listed: found with its pin the other way
  };
  for (const Case& c : put_cases) {
    std::vector<NoteRef> changed = notes;
    // An unlisted z that ties with c on created 3 lands after it; pinned with 9 it goes to the
    // front.
    put_listed_note(changed, c.record);
    EXPECT_EQ(names(changed), c.shown) << c.record->file_name;
  }
  std::vector<NoteRef> dropped = notes;
  // The record serves as a key here, and dropping z, which is not listed, changes nothing.
  drop_listed_note(dropped, *note("c", "3", false));
  drop_listed_note(dropped, *note("z", "9", true));
  // Found by name even where the order no longer points to it.
  EXPECT_TRUE(find_listed_note(notes, *note("d", "0", true)));
  EXPECT_FALSE(find_listed_note(notes, *note("y", "2", false)));
  EXPECT_EQ(names(dropped), "a* d b ");
}

}  // namespace
}  // namespace kiv::core
