/*
 * Checks the updates that change one part of a stored note, such as its reminder, image text,
 * suggested tags or images, along with merging notes, creating one from plain text and parsing
 * timestamps. The tests write a note file by hand, run an update by note id and look the note up
 * again, so they judge what was stored and not just what was returned. Updates of one note from
 * two threads must end as if they had run one after the other.
 */
#include "kiv-core/vault_updates.h"

#include <gtest/gtest.h>

#include <thread>

#include "kiv-core/ids.h"
#include "kiv-core/rfc3339.h"
#include "temp_folder.h"

namespace kiv::core {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;

class VaultUpdatesTest : public ::testing::Test {
 protected:
  void SetUp() override { vault = *open_vault(folder.path()); }
  // Dereferences the lookup unchecked, so the id must lead to a readable note.
  NoteRecord note(std::string_view id) { return *find_note(vault, id); }
  fs::path at(std::string_view name) const { return folder.path() / name; }

  TempFolder folder;
  Vault vault;
};

TEST(Rfc3339, ParsesTheCommonForms) {
  using namespace std::chrono;
  auto at = [](std::string_view text) { return parse_rfc3339(text); };
  // The accepted forms resolve against this instant: 12:00 at +02:00 is 10:00 UTC, and 09:30:00.5
  // at -00:30 is half a second past it.
  auto base = sys_days{2026y / 5 / 1} + 10h;
  EXPECT_EQ(at("2026-05-01T10:00:00.000Z"), base);
  EXPECT_EQ(at("2026-05-01t12:00:00+02:00"), base);
  EXPECT_EQ(at("2026-05-01 09:30:00.5-00:30"), base + 500ms);
  // Refused in turn are empty text, a missing time, a missing offset, a day February lacks, hour
  // 24, a dot without digits and trailing characters.
  for (const char* bad : {"", "2026-05-01", "2026-05-01T10:00:00", "2026-02-30T10:00:00Z",
                          "2026-05-01T24:00:00Z", "2026-05-01T10:00:00.Z", "2026-05-01T10:00:00Zx"})
    EXPECT_FALSE(at(bad)) << bad;
}

TEST_F(VaultUpdatesTest, MarksADueReminderOnce) {
  write_file(at("2026-05-01-aaaaaa.md"),
             "---\ndue: 2026-05-01T10:00:00.000Z\nupdated: u\n---\nx\n");
  write_file(at("2026-05-01-bbbbbb.md"),
             "---\ndue: 2026-05-01T10:00:00.000Z\ndone: true\n---\nx\n");
  using namespace std::chrono;
  auto due = sys_days{2026y / 5 / 1} + 10h;
  // An empty optional in a successful result means there was nothing to mark. The due moment
  // itself counts as due, one second earlier does not.
  EXPECT_EQ(mark_reminded(vault, "aaaaaa", due - 1s).value(), std::nullopt);
  auto marked = mark_reminded(vault, "aaaaaa", due);
  ASSERT_TRUE(marked && *marked);
  EXPECT_EQ((*marked)->note.reminded, "2026-05-01T10:00:00.000Z");
  EXPECT_EQ(note("aaaaaa").note.reminded, "2026-05-01T10:00:00.000Z");
  // Marking is bookkeeping and not an edit, so updated keeps its old value.
  EXPECT_EQ(note("aaaaaa").note.updated, "u");
  // The stored reminded value stops a second mark. A done note and an unknown id also give an
  // empty result, not an error.
  EXPECT_EQ(mark_reminded(vault, "aaaaaa", due + 1h).value(), std::nullopt);
  EXPECT_EQ(mark_reminded(vault, "bbbbbb", due + 1h).value(), std::nullopt);
  EXPECT_EQ(mark_reminded(vault, "zzzzzz", due + 1h).value(), std::nullopt);
}

TEST_F(VaultUpdatesTest, StoresCleanImageTextOnlyForTheNotesImages) {
  write_file(at("2026-05-01-aaaaaa.md"),
             "---\nimages:\n- /v/attachments/aaaaaa/a.png\n- /v/attachments/aaaaaa/b.png\n"
             "image_text:\n  gone.png: old\n---\nx\n");
  std::string long_text(5000, 'x');
  // Keys are bare file names matched against the note's image paths. other.png is not among them
  // and is dropped, and the earlier gone.png entry does not survive either.
  ASSERT_TRUE(set_image_text(vault, "aaaaaa",
                             {{"a.png", "line one\n\tline  two\nthree  "},
                              {"b.png", long_text},
                              {"other.png", "dropped"}}));
  // Runs of spaces, tabs and newlines become one space, trailing space goes, and the 5000
  // characters are cut to 4000.
  EXPECT_EQ(note("aaaaaa").note.image_text,
            (std::map<std::string, std::string>{{"a.png", "line one line two three"},
                                                {"b.png", std::string(4000, 'x')}}));
  EXPECT_EQ(set_image_text(vault, "zzzzzz", {}).error(),
            (Error{ErrorKind::not_found, "no kiv zzzzzz"}));
}

TEST_F(VaultUpdatesTest, SuggestsOnlyTagsTheNoteDoesNotHave) {
  write_file(at("2026-05-01-aaaaaa.md"), "---\ntags: [work, IDEAS]\n---\nx\n");
  write_file(at("2026-05-01-bbbbbb.md"), "x\n");
  // Suggestions are compared with the note's own tags regardless of case, so Work falls out
  // against work. They are not compared with each other: the untagged note below keeps both ideas
  // and Ideas.
  ASSERT_TRUE(set_suggested_tags(vault, "aaaaaa", {"Work", "ideas", "Ideas"}));
  EXPECT_TRUE(note("aaaaaa").note.suggested_tags.empty());
  ASSERT_TRUE(set_suggested_tags(vault, "bbbbbb", {"Work", "ideas", "Ideas"}));
  EXPECT_EQ(note("bbbbbb").note.suggested_tags,
            (std::vector<std::string>{"Work", "ideas", "Ideas"}));
}

TEST_F(VaultUpdatesTest, AddsImagesOnlyWhenSomethingWasStored) {
  write_file(at("2026-05-01-aaaaaa.md"), "---\nupdated: u\n---\nx\n");
  std::string before = read_file(at("2026-05-01-aaaaaa.md"));
  // The file is passed over without failing the call. Nothing was stored, so the note must not be
  // rewritten, not even its updated time.
  auto unchanged = add_images_to_note(vault, "aaa", {AttachmentFile{"/etc/hostname"}});
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(read_file(at("2026-05-01-aaaaaa.md")), before);
  auto added = add_images_to_note(vault, "aaaaaa", {AttachmentBytes{"p.png", "png"}});
  ASSERT_TRUE(added);
  ASSERT_EQ(added->note.images.size(), 1u);
  EXPECT_NE(added->note.updated, "u");
  EXPECT_EQ(note("aaaaaa"), *added);
  EXPECT_EQ(add_images_to_note(vault, "zz", {}).error().message, "no kiv zz");
}

TEST_F(VaultUpdatesTest, MergesNotesIntoANewOneAndArchivesThem) {
  fs::create_directories(at("attachments/aaaaaa"));
  write_file(at("attachments/aaaaaa/1-abcdef.png"), "png");
  write_file(at("2026-05-01-aaaaaa.md"), "---\ncreated: '1'\nsection: inbox\nimages:\n- " +
                                             at("attachments/aaaaaa/1-abcdef.png").string() +
                                             "\ntags: [a]\n---\nfirst\n");
  write_file(at("2026-05-01-bbbbbb.md"), "---\ncreated: '2'\ntags: [b, a]\n---\nsecond\n");
  write_file(at("2026-05-01-cccccc.md"), "---\ncreated: '3'\n---\nthird\n");
  // One unknown id cancels the whole merge: the result is empty, and aaaaaa must not have been
  // archived on the way.
  EXPECT_EQ(merge_notes(vault, {"aaaaaa", "zzzzzz"}, std::nullopt).value(), std::nullopt);
  EXPECT_FALSE(note("aaaaaa").note.archived);

  auto merged = merge_notes(vault, {"aaaaaa", "cccccc", "bbbbbb"}, std::nullopt);
  ASSERT_TRUE(merged && *merged);
  const NoteRecord& created = **merged;
  // Bodies are joined by created, 1, 2, 3, and not in the order of the ids passed in. Tags are
  // collected without repeats.
  EXPECT_EQ(created.body, "first\n\nsecond\n\nthird");
  EXPECT_EQ(created.note.section, "inbox");
  EXPECT_EQ(created.note.tags, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(created.note.images.size(), 1u);
  EXPECT_TRUE(created.note.images[0].find("/attachments/" + created.note.id + "/") !=
              std::string::npos);
  // The image is copied into the new note's folder and the original stays, so the archived note's
  // path still works.
  EXPECT_EQ(read_file(created.note.images[0]), "png");
  EXPECT_TRUE(fs::exists(at("attachments/aaaaaa/1-abcdef.png")));
  for (const char* id : {"aaaaaa", "bbbbbb", "cccccc"}) EXPECT_TRUE(note(id).note.archived) << id;
}

TEST_F(VaultUpdatesTest, ConcurrentUpdatesOfOneNoteKeepEachOthersChanges) {
  write_file(at("2026-05-01-aaaaaa.md"), "---\nimages: [/v/attachments/aaaaaa/a.png]\n---\nx\n");
  constexpr int kRounds = 40;
  // Both threads change the same file in different fields. If one saved a note it had read before
  // the other's save, it would bring back an older value, say text 38 after text 39.
  std::thread texts([&] {
    for (int i = 0; i < kRounds; ++i)
      ASSERT_TRUE(set_image_text(vault, "aaaaaa", {{"a.png", "text " + std::to_string(i)}}));
  });
  std::thread tags([&] {
    for (int i = 0; i < kRounds; ++i)
      ASSERT_TRUE(set_suggested_tags(vault, "aaaaaa", {"tag" + std::to_string(i)}));
  });
  // Both must have ended before the read. Each thread makes its calls in order, so its value
  // number 39 has to be there however they interleave.
  texts.join();
  tags.join();
  Note result = note("aaaaaa").note;
  EXPECT_EQ(result.image_text.at("a.png"), "text " + std::to_string(kRounds - 1));
  EXPECT_EQ(result.suggested_tags, std::vector<std::string>{"tag" + std::to_string(kRounds - 1)});
}

TEST_F(VaultUpdatesTest, CreatesPlainTextNotes) {
  auto record = create_text_note(vault, "From a link", "");
  ASSERT_TRUE(record);
  EXPECT_EQ(note(record->note.id).body, "From a link");
  // An empty source stays empty, with no default filled in.
  EXPECT_EQ(record->note.source, "");
}

}  // namespace
}  // namespace kiv::core
