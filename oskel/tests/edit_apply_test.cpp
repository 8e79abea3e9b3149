/*
 * Runs keys, splices, mark toggles, pastes and input-method events on an edit model and checks the
 * text, selection, line kinds and marks that result. A test builds a new model per case, places
 * the caret if the case needs it, then makes the edit. A new model has its caret at the end of its
 * text, so cases that place none edit there. Offsets are UTF-8 bytes and ranges exclude their end.
 * Key actions get a null layout except in the vertical-key test, which supplies a fixed wrap.
 */
#include <gtest/gtest.h>

#include "oskel/edit_action.h"
#include "oskel/edit_history.h"
#include "oskel/edit_marks.h"
#include "oskel/edit_splice.h"

namespace oskel {
namespace {

struct Mods {
  bool shift = false, ctrl = false, alt = false;
};

// `text` is what an insert types; `ch` is the letter of a shortcut such as Ctrl+X.
EditAction act(EditKey k, Mods m = {}, std::string text = {}, char32_t ch = 0) {
  EditAction a;
  a.key = k;
  a.text = std::move(text);
  a.character = ch;
  a.shift = m.shift;
  a.command = a.control = m.ctrl;
  a.alt = m.alt;
  return a;
}

// Takes one kind per line, counting the empty line after a final line feed: "a\n" goes with two.
// Kinds, rich flag and line mode are set before edit_normalize so that it works on the final
// values.
EditModel lines(std::string text, std::vector<uint16_t> kinds, bool rich = true) {
  EditModel model = edit_model_from_str(text);
  model.line_kinds = std::move(kinds);
  model.rich = rich;
  model.line_mode = static_cast<uint8_t>(EditLineMode::multi_line);
  edit_normalize(model);
  return model;
}

constexpr uint16_t P = line_entry(LineKind::paragraph);
constexpr uint16_t Q = line_entry(LineKind::quote);
constexpr uint16_t C = line_entry(LineKind::code);
uint16_t bullet(uint8_t level) {
  return line_entry(LineKind::bullet, level);
}
uint16_t numbered(uint8_t level) {
  return line_entry(LineKind::numbered, level);
}

// Control alone makes the insert a shortcut and its text is dropped, but AltGr characters arrive
// with Control and Alt both set, so "@" must still be typed.
TEST(EditApplyAction, TypedTextAndShortcuts) {
  const struct {
    const char* what;
    Mods mods;
    const char* text;
    const char* expect;
  } cases[] = {
      {"plain letter", {}, "x", "abx"},
      {"control letter is a shortcut", {.ctrl = true}, "x", "ab"},
      {"control with alt (AltGr) types", {.ctrl = true, .alt = true}, "@", "ab@"},
      {"only control characters", {}, "\x01", "ab"},
  };
  for (const auto& c : cases) {
    EditModel model = edit_model_from_str("ab");
    edit_apply_action(model, act(EditKey::insert, c.mods, c.text), nullptr);
    EXPECT_EQ(model.text, c.expect) << c.what;
  }
}

// The clusters are a flag of two regional indicators, an e with two combining marks and a joined
// emoji. Deleting one code point would leave the rest behind the "a".
TEST(EditApplyAction, BackspaceRemovesWholeGraphemes) {
  for (std::string cluster :
       {"\U0001F1E9\U0001F1EA", "e\u0301\u0302", "\U0001F469\u200D\U0001F4BB"}) {
    EditModel model = edit_model_from_str("a" + cluster);
    edit_apply_action(model, act(EditKey::backspace), nullptr);
    EXPECT_EQ(model.text, "a") << cluster;
  }
}

// Enter goes by the caret's line. A paragraph submits, a filled bullet makes another of its level,
// and an empty bullet or empty last code line turns into a paragraph without adding a line feed.
// Shift+Enter breaks the line and lists the new line's index in continued_lines.
TEST(EditApplyAction, EnterByLineKind) {
  const struct {
    const char* what;
    EditModel model;
    Mods mods;
    bool submit;
    const char* text;
    std::vector<uint16_t> kinds;
    std::vector<uint32_t> continued;
  } cases[] = {
      {"paragraph submits", lines("ab", {P}), {}, true, "ab", {P}, {}},
      {"shift+enter in rich continues",
       lines("ab", {Q}),
       {.shift = true},
       false,
       "ab\n",
       {Q, Q},
       {1}},
      {"empty bullet leaves the list",
       lines("a\n", {bullet(0), bullet(0)}),
       {},
       false,
       "a\n",
       {bullet(0), P},
       {}},
      {"bullet at level 2 continues at level 2",
       lines("a", {bullet(2)}),
       {},
       false,
       "a\n",
       {bullet(2), bullet(2)},
       {}},
      {"empty last code line leaves the block", lines("x\n", {C, C}), {}, false, "x\n", {C, P}, {}},
      {"empty code line before code stays code",
       lines("x\n\ny", {C, C, C}),
       {},
       false,
       "x\n\n\ny",
       {C, C, C, C},
       {}},
  };
  for (const auto& c : cases) {
    EditModel model = c.model;
    // Offset 2 is the empty middle line. From the default caret at the end, Enter would act on the
    // "y" line and miss the case.
    if (std::string_view(c.what) == "empty code line before code stays code")
      edit_set_selection(model, 2, 2);
    EditOutcome out = edit_apply_action(model, act(EditKey::enter, c.mods), nullptr);
    EXPECT_EQ(out.submit, c.submit) << c.what;
    EXPECT_EQ(model.text, c.text) << c.what;
    EXPECT_EQ(model.line_kinds, c.kinds) << c.what;
    EXPECT_EQ(model.continued_lines, c.continued) << c.what;
  }
}

// Backspace at an item's start takes off one layer per press: level 1 becomes 0, the item becomes
// a paragraph, and the third press removes the line feed.
TEST(EditApplyAction, BackspaceWalksAListItemOut) {
  EditModel model = lines("a\nb", {P, numbered(1)});
  edit_set_selection(model, 2, 2);
  edit_apply_action(model, act(EditKey::backspace), nullptr);
  EXPECT_EQ(model.line_kinds, (std::vector<uint16_t>{P, numbered(0)}));
  edit_apply_action(model, act(EditKey::backspace), nullptr);
  EXPECT_EQ(model.line_kinds, (std::vector<uint16_t>{P, P}));
  edit_apply_action(model, act(EditKey::backspace), nullptr);
  EXPECT_EQ(model.text, "ab");
}

// Nothing lies below a quote on the last line, so Right at its end adds a paragraph for the caret
// to leave into, moving it from 1 to 2.
TEST(EditApplyAction, ArrowsLeaveATrailingQuote) {
  EditModel model = lines("q", {Q});
  edit_apply_action(model, act(EditKey::right), nullptr);
  EXPECT_EQ(model.text, "q\n");
  EXPECT_EQ(model.line_kinds, (std::vector<uint16_t>{Q, P}));
  EXPECT_EQ(model.caret, 2u);
}

// A stored secure value acts as one unit: Home leaves both ends at 6, Shift+Left takes the anchor
// to 0, and the first insert replaces everything. What is typed after that is appended as usual,
// giving "xy".
TEST(EditApplyAction, FixedMaskField) {
  EditModel model = edit_model_from_str("");
  model.line_mode = static_cast<uint8_t>(EditLineMode::multi_line);
  edit_set_secure(model, true);
  set_edit_text(model, "stored");
  edit_set_selection(model, 2, 2);
  edit_apply_action(model, act(EditKey::home), nullptr);
  EXPECT_EQ(model.caret, 6u);
  EXPECT_EQ(model.anchor, 6u);
  edit_apply_action(model, act(EditKey::left, {.shift = true}), nullptr);
  EXPECT_EQ(model.anchor, 0u);
  // Collapsed again, so that "x" replacing all six bytes comes from the stored-value rule and not
  // from the range Shift+Left made.
  edit_set_selection(model, 6, 6);
  edit_apply_action(model, act(EditKey::insert, {}, "x"), nullptr);
  EXPECT_EQ(model.text, "x");
  edit_apply_action(model, act(EditKey::insert, {}, "y"), nullptr);
  EXPECT_EQ(model.text, "xy");

  set_edit_text(model, "stored");
  edit_apply_action(model, act(EditKey::backspace), nullptr);
  EXPECT_EQ(model.text, "");
}

// A running composition uses up Escape; with none, the outcome reports the key to the caller. Cut
// hands back the removed text in `copied`.
TEST(EditApplyAction, EscapeAndClipboardKeys) {
  EditModel model = edit_model_from_str("hello");
  model.composition = EditComposition{"ka", std::nullopt};
  EXPECT_FALSE(edit_apply_action(model, act(EditKey::escape), nullptr).escape);
  model.composition.reset();
  EXPECT_TRUE(edit_apply_action(model, act(EditKey::escape), nullptr).escape);

  edit_set_selection(model, 0, 2);
  EditOutcome cut =
      edit_apply_action(model, act(EditKey::command, {.ctrl = true}, {}, U'x'), nullptr);
  EXPECT_EQ(cut.copied, "he");
  EXPECT_EQ(model.text, "llo");

  edit_set_secure(model, true);
  // Selecting all first gives Ctrl+C a range, so the missing `copied` is due to the secure field
  // and not to an empty selection.
  edit_apply_action(model, act(EditKey::command, {.ctrl = true}, {}, U'a'), nullptr);
  EXPECT_FALSE(edit_apply_action(model, act(EditKey::command, {.ctrl = true}, {}, U'c'), nullptr)
                   .copied.has_value());
}

TEST(EditApplyAction, WordLeftAndPills) {
  EditModel model = edit_model_from_str("one three");
  edit_set_selection(model, 7, 7);
  edit_apply_action(model, act(EditKey::left, {.alt = true}), nullptr);
  EXPECT_EQ(model.caret, 4u);
}

// "abc def" wrapped after "abc ": two visual lines, offsets keep their column.
class TwoVisualLines : public EditLayout {
 public:
  // Up on the first line answers 0 itself; down on the second gives no value, and the key then
  // goes to the text's end. Otherwise the lines are 4 bytes apart: 1 goes down to 5, 6 goes up to
  // 2.
  std::optional<uint64_t> vertical_move(uint64_t offset, bool down) const override {
    // Offset 4, where the wrap falls, starts the second line. visual_line splits at the same
    // offset and must stay in step.
    const bool second = offset >= 4;
    if (!down && !second) return 0;
    if (down && second) return std::nullopt;
    return down ? std::min<uint64_t>(offset + 4, 7) : offset - 4;
  }
  std::pair<uint64_t, uint64_t> visual_line(uint64_t offset) const override {
    return offset >= 4 ? std::pair<uint64_t, uint64_t>{4, 7} : std::pair<uint64_t, uint64_t>{0, 4};
  }
};

TEST(EditApplyAction, VerticalKeysFollowTheVisualLines) {
  const struct {
    const char* what;
    EditKey key;
    Mods mods;
    uint64_t at;
    uint64_t anchor, caret;
  } cases[] = {
      {"down keeps the column", EditKey::down, {}, 1, 5, 5},
      {"up keeps the column", EditKey::up, {}, 6, 2, 2},
      {"up on the first line goes to the start", EditKey::up, {}, 2, 0, 0},
      {"down on the last line goes to the end", EditKey::down, {}, 5, 7, 7},
      {"shift+down extends", EditKey::down, {.shift = true}, 1, 1, 5},
  };
  const TwoVisualLines layout;
  for (const auto& c : cases) {
    EditModel model = edit_model_from_str("abc def");
    model.line_mode = static_cast<uint8_t>(EditLineMode::multi_line);
    edit_set_selection(model, c.at, c.at);
    edit_apply_action(model, act(c.key, c.mods), &layout);
    EXPECT_EQ(model.anchor, c.anchor) << c.what;
    EXPECT_EQ(model.caret, c.caret) << c.what;
  }
  // The text has no line feed, so without a layout it is one line starting at 0; with the layout,
  // the line around 5 starts at 4.
  EditModel model = edit_model_from_str("abc def");
  edit_set_selection(model, 5, 5);
  EXPECT_EQ(edit_line_boundary(model, &layout, false), 4u);
  EXPECT_EQ(edit_line_boundary(model, nullptr, false), 0u);
}

// A strong mark grows at its end but not at its start: "X" at 3 stretches 0..3 to 0..4, while "Y"
// at 0 shifts it to 1..5 and stays plain.
TEST(EditSplice, TypedTextAndMarks) {
  EditModel model = lines("abc def", {P});
  model.marks = {EditMark{MarkKind::strong, {}, 0, 3}};
  edit_set_selection(model, 3, 3);
  edit_apply_action(model, act(EditKey::insert, {}, "X"), nullptr);
  EXPECT_EQ(model.marks, (std::vector<EditMark>{EditMark{MarkKind::strong, {}, 0, 4}}));
  edit_set_selection(model, 0, 0);
  edit_apply_action(model, act(EditKey::insert, {}, "Y"), nullptr);
  EXPECT_EQ(model.marks, (std::vector<EditMark>{EditMark{MarkKind::strong, {}, 1, 5}}));
}

// Plain paragraphs only: the line table must follow line feeds added and
// removed anywhere, including edits that keep the count.
TEST(EditSplice, PlainTextKeepsOneEntryPerLine) {
  struct Case {
    const char* before;
    uint64_t start, end;
    const char* inserted;
    const char* after;
  };
  const Case cases[] = {
      {"ab\ncd\nef", 4, 4, "x", "ab\ncxd\nef"},
      {"ab\ncd\nef", 1, 1, "\n\n", "a\n\nb\ncd\nef"},
      {"ab\ncd\nef", 2, 6, "", "abef"},
      {"ab\ncd\nef", 2, 3, "\n", "ab\ncd\nef"},
      {"ab\ncd\nef", 5, 6, "\nz\n", "ab\ncd\nz\nef"},
      {"", 0, 0, "\n", "\n"},
  };
  for (const Case& c : cases) {
    EditModel model = lines(c.before, {}, false);
    edit_normalize(model);
    edit_splice_text(model, c.start, c.end, c.inserted, {}, kNoLineKind, 0, false);
    EXPECT_EQ(model.text, c.after) << c.before << " / " << c.inserted;
    EXPECT_EQ(model.line_kinds.size(), count_line_feeds(model.text) + 1) << c.after;
  }
}

// Which line keeps its kind when a replacement joins, splits or adds lines.
TEST(EditSplice, ReplacementCarriesLineKinds) {
  // A join keeps the first line's kind if that line had text, even when the text goes too:
  // deleting 0..5 of "item\nquote" leaves "quote" as a bullet. An empty first line gives way to
  // the kind below. A line added between code lines is code, one added to a bullet is a paragraph.
  const struct {
    const char* what;
    const char* text;
    std::vector<uint16_t> kinds;
    uint64_t start, end;
    const char* inserted;
    const char* after;
    std::vector<uint16_t> kinds_after;
  } cases[] = {
      {"an empty item goes with its break", "\nquote", {bullet(0), Q}, 0, 1, "", "quote", {Q}},
      {"a non-empty item keeps its kind",
       "item\nquote",
       {bullet(0), Q},
       0,
       5,
       "",
       "quote",
       {bullet(0)}},
      {"a break between code lines", "a\nb", {C, C}, 1, 1, "\n", "a\n\nb", {C, C, C}},
      {"two lines into an item", "item", {bullet(0)}, 4, 4, "x\ny", "itemx\ny", {bullet(0), P}},
  };
  for (const auto& c : cases) {
    EditModel model = lines(c.text, c.kinds);
    edit_replace_range(model, c.start, c.end, c.inserted, false);
    EXPECT_EQ(model.text, c.after) << c.what;
    EXPECT_EQ(model.line_kinds, c.kinds_after) << c.what;
  }
}

// The pill covers 1..6. Text aimed at 3 would break it up, so it lands at 6, just outside the
// mark.
TEST(EditSplice, TypingInsideAPillGoesToItsEnd) {
  EditModel model = lines("a@Anna b", {P});
  model.marks = {EditMark{MarkKind::pill, "user:7", 1, 6}};
  edit_replace_range(model, 3, 3, "x", true);
  EXPECT_EQ(model.text, "a@Annax b");
  ASSERT_EQ(model.marks.size(), 1u);
  EXPECT_EQ(model.marks[0].end, 6u);
}

// With nothing selected there is no text to mark, so the toggle waits in typing_marks without a
// history step, and the next insert becomes strong at 2..3.
TEST(EditSplice, CollapsedBoldThenTyping) {
  EditModel model = lines("ab", {P});
  edit_toggle_mark(model, MarkSpec{MarkKind::strong, {}});
  EXPECT_EQ(model.history, nullptr);
  edit_apply_action(model, act(EditKey::insert, {}, "x"), nullptr);
  EXPECT_EQ(model.marks, (std::vector<EditMark>{EditMark{MarkKind::strong, {}, 2, 3}}));
  edit_set_selection(model, 3, 3);
  // Typing here would already be strong, so the first toggle turns it off and the second on again;
  // typing_marks stays set, holding that one spec.
  edit_toggle_mark(model, MarkSpec{MarkKind::strong, {}});
  edit_toggle_mark(model, MarkSpec{MarkKind::strong, {}});
  ASSERT_TRUE(model.typing_marks);
  EXPECT_EQ(model.typing_marks->specs.size(), 1u);
}

// Shift+Enter inside a strong run keeps the line feed in the run; at the
// run's end, or after strong was turned off at the caret, it stays plain.
TEST(EditSplice, LineBreakInAStrongRun) {
  // Unlike a typed letter, a line feed at the run's end does not extend it. With strong turned
  // off, the feed at 2..3 parts the run into 0..2 and 3..5.
  const struct {
    const char* what;
    uint64_t caret;
    bool strong_off;
    std::vector<EditMark> marks;
  } cases[] = {
      {"middle", 2, false, {EditMark{MarkKind::strong, {}, 0, 5}}},
      {"end", 4, false, {EditMark{MarkKind::strong, {}, 0, 4}}},
      {"strong turned off",
       2,
       true,
       {EditMark{MarkKind::strong, {}, 0, 2}, EditMark{MarkKind::strong, {}, 3, 5}}},
  };
  for (const auto& c : cases) {
    EditModel model = lines("abcd", {P});
    model.marks = {EditMark{MarkKind::strong, {}, 0, 4}};
    edit_set_selection(model, c.caret, c.caret);
    if (c.strong_off) edit_toggle_mark(model, MarkSpec{MarkKind::strong, {}});
    edit_apply_action(model, act(EditKey::enter, {.shift = true}), nullptr);
    // The "end" case expects the marks it started with, so the length is what shows that the line
    // feed went in.
    EXPECT_EQ(model.text.size(), 5u) << c.what;
    EXPECT_EQ(model.marks, c.marks) << c.what;
  }
}

TEST(EditSplice, ToggleInsideALargerMarkSplitsIt) {
  EditModel model = lines("abcdef", {P});
  model.marks = {EditMark{MarkKind::em, {}, 0, 6}};
  edit_set_selection(model, 2, 4);
  edit_toggle_mark(model, MarkSpec{MarkKind::em, {}});
  EXPECT_EQ(model.marks, (std::vector<EditMark>{EditMark{MarkKind::em, {}, 0, 2},
                                                EditMark{MarkKind::em, {}, 4, 6}}));
}

// Both multi-line rows turn "\r\n" into "\n", but the secure one also turns a lone "\r" into "\n"
// and drops the control character and U+2029. Single-line drops feeds, tabs and U+2028 and puts no
// space in their place.
TEST(EditSplice, FilterTable) {
  const struct {
    bool secure;
    EditLineMode mode;
    const char* in;
    const char* out;
  } cases[] = {
      {false, EditLineMode::multi_line, "a\r\nb\rc\td\x01", "a\nb\rc\td\x01"},
      {false, EditLineMode::single_line, "a\nb\tc\u2028d", "abcd"},
      {true, EditLineMode::automatic, "a\nb", "ab"},
      {true, EditLineMode::multi_line, "a\r\nb\rc\td\x01\u2029", "a\nb\nc\td"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(edit_filter_inserted_text(c.in, c.secure, c.mode), c.out) << c.in;
}

TEST(EditPaste, RichAndPlainChoices) {
  EditModel plain = lines("", {P}, false);
  edit_paste(plain, "<p>a <b>bold</b> word</p>", "a bold word", false);
  EXPECT_EQ(plain.text, "a bold word");
  EXPECT_TRUE(plain.marks.empty());

  EditModel list = lines("", {P});
  edit_paste(list, "<ul><li>item</li></ul>", "item", false);
  EXPECT_EQ(list.text, "item");
  EXPECT_EQ(line_entry_kind(list.line_kinds[0]), LineKind::bullet);

  // The paragraph break becomes a space; dropping it would run "two" and "three" together. The
  // strong mark on 4..7 shows that the HTML was used and not the plain text.
  EditModel single = lines("", {P});
  single.line_mode = static_cast<uint8_t>(EditLineMode::single_line);
  edit_paste(single, "<p>one <b>two</b></p><p>three</p>", "one two\nthree", false);
  EXPECT_EQ(single.text, "one two three");
  EXPECT_EQ(single.marks, (std::vector<EditMark>{EditMark{MarkKind::strong, {}, 4, 7}}));

  EditModel secure = lines("", {P});
  edit_set_secure(secure, true);
  EditImeEvent commit{EditImeEvent::Kind::commit, "ime", std::nullopt};
  edit_apply_ime(secure, commit);
  EXPECT_EQ(secure.text, "");
}

// The last argument says whether the clipboard holds the program's own copy. Text and strong come
// through either way; without it, the pill's name arrives as ordinary text.
TEST(EditPaste, PillsOnlyFromTheProgramsOwnCopy) {
  const char* html = "<p>hi <span data-pill=\"user:7\">Anna</span> <b>now</b></p>";
  for (bool own : {false, true}) {
    EditModel model = lines("", {P});
    edit_paste(model, html, "hi Anna now", own);
    EXPECT_EQ(model.text, "hi Anna now") << own;
    std::vector<EditMark> want{EditMark{MarkKind::strong, {}, 8, 11}};
    // Put in front because the vectors compare in order, and the model lists 3..7 before 8..11.
    if (own) want.insert(want.begin(), EditMark{MarkKind::pill, "user:7", 3, 7});
    EXPECT_EQ(model.marks, want) << own;
  }
}

TEST(EditPaste, CopyIsHtml) {
  EditModel model = lines("ab", {P});
  model.marks = {EditMark{MarkKind::strong, {}, 0, 2}};
  edit_set_selection(model, 0, 2);
  EXPECT_NE(edit_copy_selection(model).find("<strong>ab</strong>"), std::string::npos);
}

}  // namespace
}  // namespace oskel
