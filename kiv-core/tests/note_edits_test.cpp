/*
 * Checks the edits made to a note's text, tags and section, and then edit_note on a real vault.
 * edit_note finds a note by its id or the start of it, lets a callback change the record, and
 * saves it only if something changed.
 */
#include "kiv-core/note_edits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "kiv-core/vault_updates.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::core {
namespace {

TEST(NoteEdits, AppendsAParagraphAfterTheText) {
  struct Case {
    const char* body;
    const char* text;
    const char* expected;
  };
  // Breaks at the end of the body shrink to the one blank line between paragraphs, and a body that
  // ended in a break ends in a single one afterwards. Blank text changes nothing, and indentation
  // at the start of the body stays.
  const Case cases[] = {
      {"Buy milk", "and bread", "Buy milk\n\nand bread"},
      {"Buy milk\n", "  and bread \n", "Buy milk\n\nand bread\n"},
      {"Buy milk\n\n\n", "and bread", "Buy milk\n\nand bread\n"},
      {"", "first words", "first words"},
      {"  \n", "first words", "first words\n"},
      {"Buy milk", " \n\t", "Buy milk"},
      {"  indented", "next", "  indented\n\nnext"},
  };
  for (const Case& c : cases) {
    std::string body = c.body;
    append_paragraph(body, c.text);
    EXPECT_EQ(body, c.expected) << c.body;
  }
}

TEST(NoteEdits, ReadsTagsAndSectionsAsTheWindowDoes) {
  EXPECT_EQ(typed_tag("  #work "), "work");
  EXPECT_EQ(typed_tag("##"), "");
  const std::vector<std::string> known = {"Work", "Home"};
  // A known section wins with its own spelling whatever the case typed, while a new name is kept
  // as typed. Inbox and blank input name no section, so they give nullopt.
  EXPECT_EQ(section_key(" work ", known), "Work");
  EXPECT_EQ(section_key("Garden", known), "Garden");
  EXPECT_EQ(section_key("INBOX", known), std::nullopt);
  EXPECT_EQ(section_key("  ", known), std::nullopt);
}

// A file that cannot be opened gives an empty string, so a missing file shows up as a failed
// search.
std::string read_text(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(NoteEdits, SavesOnlyAChangedNoteAndKeepsItsIdentity) {
  testkit::TempFolder folder;
  auto vault = open_vault(folder.path());
  ASSERT_TRUE(vault);
  auto created = create_text_note(*vault, "Call the plumber", "cli");
  ASSERT_TRUE(created);
  const auto path = folder.path() / created->file_name;
  const std::string before = read_text(path);

  auto same = edit_note(*vault, created->note.id, [](NoteRecord& record) {
    record.note.done = false;  // already so
  });
  ASSERT_TRUE(same);
  // The callback ran but left the record equal, so the file must still hold the very same text.
  EXPECT_EQ(read_text(path), before);

  // Four of the six id characters are enough to find the only note. The callback also tries to
  // change the id and the file name, and both must be put back before the save.
  auto done = edit_note(*vault, created->note.id.substr(0, 4), [](NoteRecord& record) {
    record.note.done = true;
    record.note.id = "zzzzzz";
    record.file_name = "2026-01-01-zzzzzz.md";
  });
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(done->note.id, created->note.id);
  EXPECT_NE(read_text(path).find("done: true"), std::string::npos);
  // Had the changed name been used, the note would now exist twice, under two ids.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "2026-01-01-zzzzzz.md"));
  EXPECT_NE(read_text(folder.path() / "INDEX.md").find(created->note.id), std::string::npos);

  auto missing = edit_note(*vault, "nosuch", [](NoteRecord&) {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "no kiv nosuch");
}

}  // namespace
}  // namespace kiv::core
