/*
 * Checks the list logic behind a note view: moving a cursor, growing and toggling a selection,
 * finding a new cursor after the list changed, and choosing and ordering the notes to show. The
 * selection calls take the ids in display order together with the old state and return the new
 * state, so a test can feed one result into the next call. The filter tests build records in
 * memory that differ in pin, date, tags and flags, then compare the ids that come out.
 */
#include <gtest/gtest.h>

#include "kiv-core/list_selection.h"
#include "kiv-core/note_filter.h"

namespace kiv::core {
namespace {

using Ids = std::vector<std::string>;
const Ids kAbc = {"a", "b", "c"};

TEST(ListSelection, MovesAndExtendsTheCursorWithoutWrapping) {
  EXPECT_EQ(step_cursor(kAbc, "c", 1), "c");
  EXPECT_EQ(step_cursor(kAbc, "a", -1), "a");
  EXPECT_EQ(step_cursor(kAbc, std::nullopt, 1), "a");
  EXPECT_EQ(step_cursor(kAbc, std::nullopt, -1), "c");
  // An id that is not in the list starts again at the first one, even going back, whereas no
  // cursor at all gives the last.
  EXPECT_EQ(step_cursor(kAbc, "zz", -1), "a");
  EXPECT_EQ(step_cursor({}, "a", 1), std::nullopt);

  ListSelection state{{}, std::nullopt, "a"};
  state = move_selection(kAbc, state, 1, true);
  state = move_selection(kAbc, state, 1, true);
  EXPECT_EQ(state, (ListSelection{kAbc, "a", "c"}));
  // The range is worked out again from the anchor a, so going back to b drops c.
  state = move_selection(kAbc, state, -1, true);
  EXPECT_EQ(state, (ListSelection{{"a", "b"}, "a", "b"}));
  // Moving without extending keeps the selected ids but clears the anchor.
  state = move_selection(kAbc, state, 1, false);
  EXPECT_EQ(state, (ListSelection{{"a", "b"}, std::nullopt, "c"}));
  EXPECT_EQ(move_selection(kAbc, state, 1, true), state);  // at the end: unchanged
}

TEST(ListSelection, ClicksToggleAndExtend) {
  EXPECT_EQ(select_click(kAbc, std::nullopt, {"b", "c"}, "b", true, false).second, Ids{"c"});
  // Toggle wins over range when both are set: a is appended at the end, while a range would come
  // out in list order as a, b, c.
  EXPECT_EQ(select_click(kAbc, std::nullopt, {"b", "c"}, "a", true, true).second,
            (Ids{"b", "c", "a"}));
  EXPECT_EQ(select_click(kAbc, std::nullopt, {}, "c", false, true).second, Ids{"c"});
  EXPECT_EQ(select_click(kAbc, std::nullopt, {"b"}, "c", false, true).second, (Ids{"b", "c"}));
  EXPECT_EQ(select_click(kAbc, "c", {"b"}, "a", false, true).second, kAbc);
  auto plain = select_click(kAbc, "a", {"a", "b"}, "b", false, false);
  EXPECT_EQ(plain.first, "b");
  EXPECT_TRUE(plain.second.empty());
  EXPECT_EQ(select_range(kAbc, "zz", "b"), Ids{"b"});
}

TEST(ListSelection, RepairsTheCursorAfterTheListChanged) {
  // b is gone: the next id after it in the old list that still exists is preferred to the one
  // before it.
  EXPECT_EQ(repair_cursor(kAbc, Ids{"a", "c"}, "b"), "c");
  EXPECT_EQ(repair_cursor(kAbc, Ids{"a"}, "b"), "a");
  EXPECT_EQ(repair_cursor(kAbc, Ids{}, "b"), std::nullopt);
  // y was not in the old list either, so there is no place to search from and it is kept.
  EXPECT_EQ(repair_cursor(kAbc, Ids{"x"}, "y"), "y");
  EXPECT_EQ(repair_cursor(kAbc, kAbc, std::nullopt), std::nullopt);
}

NoteRef make(std::string id, std::string created, bool pin = false) {
  auto r = std::make_shared<NoteRecord>();
  r->note.id = std::move(id);
  r->note.created = std::move(created);
  r->note.pin = pin;
  r->body = "Body of " + r->note.id;
  return r;
}

TEST(NoteFilter, ShowsTheRightNotesInDisplayOrder) {
  auto taxes = std::make_shared<NoteRecord>(*make("t", "2026-01-01"));
  taxes->note.tags = {"Taxes"};
  auto image = std::make_shared<NoteRecord>(*make("i", "2026-01-03"));
  image->note.image_text["x.png"] = "Receipt from the \xC3\x84PFEL store";
  auto archived = std::make_shared<NoteRecord>(*make("a", "2026-01-04"));
  archived->note.archived = true;
  archived->note.tags = {"tax"};
  auto done = std::make_shared<NoteRecord>(*make("d", "2026-01-06"));
  done->note.done = true;
  std::vector<NoteRef> notes = {make("p1", "2026-01-02", true), taxes, image, archived,
                                make("p2", "2026-01-05", true), done};
  auto ids = [](const std::vector<NoteRef>& list) {
    Ids out;
    for (const auto& n : list) out.push_back(n->note.id);
    return out;
  };
  EXPECT_EQ(ids(visible_notes(notes, "   ", false, false)), (Ids{"p2", "p1", "i", "t"}));
  // d is newer than both pinned notes and still comes after them.
  EXPECT_EQ(ids(visible_notes(notes, "   ", false, true)), (Ids{"p2", "p1", "d", "i", "t"}));
  EXPECT_EQ(ids(visible_notes(notes, " Tax ", false, false)), Ids{"t"});
  // The lower-case letter finds its upper-case form in the image text, so case is ignored beyond
  // ASCII too.
  EXPECT_EQ(ids(visible_notes(notes, "\xC3\xA4pfel", false, false)), Ids{"i"});
  EXPECT_EQ(ids(visible_notes(notes, "tax", true, false)), Ids{"a"});
  EXPECT_TRUE(note_matches_search(*taxes, "BODY OF T"));
  // Notes already in display order, as the vault lists them, keep their
  // order, ties included; ties out of order are not swapped either.
  EXPECT_EQ(ids(visible_notes({make("x", "2026-01-07"), make("y", "2026-01-07"), taxes}, "", false,
                              false)),
            (Ids{"x", "y", "t"}));
  EXPECT_EQ(ids(visible_notes({taxes, make("y", "2026-01-07"), make("x", "2026-01-07")}, "", false,
                              false)),
            (Ids{"y", "x", "t"}));

  auto with_section = [&](std::string section) {
    auto r = std::make_shared<NoteRecord>();
    r->note.section = std::move(section);
    return NoteRef(r);
  };
  EXPECT_EQ(
      section_names({with_section("b"), with_section("a"), with_section(""), with_section("b")}),
      (Ids{"a", "b"}));
}

}  // namespace
}  // namespace kiv::core
