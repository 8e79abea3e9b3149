/*
 * Checks what a set of notes hands over: their merged text and one flat list of links, without
 * blanks or repeats.
 */
#include "kiv-shell/notes_handoff.h"

#include <gtest/gtest.h>

#include "kiv-core/format.h"

namespace kiv::shell {
namespace {

// Sets only the body and the two link lists; the rest of the record keeps its defaults.
core::NoteRecord note(std::string body, std::vector<std::string> images,
                      std::vector<std::string> audio = {}) {
  core::NoteRecord record;
  record.body = std::move(body);
  record.note.images = std::move(images);
  record.note.audio = std::move(audio);
  return record;
}

TEST(NotesHandoff, TakesEachLinkOnceInNoteOrder) {
  // The first note gives a.png, b.png, then v.m4a. Of the second only c.png is new: repeats are
  // found across notes and between images and audio.
  const std::vector<core::NoteRecord> notes = {note("first", {"a.png", "", "b.png"}, {"v.m4a"}),
                                               note("second", {"b.png", "c.png"}, {"a.png"})};
  const NotesHandoff handoff = notes_handoff(notes);
  EXPECT_EQ(handoff.links, (std::vector<std::string>{"a.png", "b.png", "v.m4a", "c.png"}));
  EXPECT_EQ(handoff.text, core::merged_notes_text(notes));
}

TEST(NotesHandoff, OneNoteGivesItsBodyAndBlankBecomesEmpty) {
  const std::vector<core::NoteRecord> one = {note("just *this*\n", {})};
  // The closing newline stays: a single body is passed on unchanged.
  EXPECT_EQ(notes_handoff(one).text, "just *this*\n");
  const std::vector<core::NoteRecord> blank = {note("  \n\n \t", {"x.png"})};
  EXPECT_EQ(notes_handoff(blank).text, "");
  // Text that is only white space becomes empty, but the links still go along.
  EXPECT_EQ(notes_handoff(blank).links, std::vector<std::string>{"x.png"});
}

}  // namespace
}  // namespace kiv::shell
