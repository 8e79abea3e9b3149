/*
 * Checks how selections, lines and shown text are worked out from an edit model, mostly with
 * tables of byte offsets. Each table row builds a fresh model, sets its fields directly and then
 * calls one or two functions, so rows do not depend on each other. The selection setters repair
 * positions as they store them, while the display functions translate between the stored text and
 * what is drawn: the text itself, bullets, or the text with a composition in it. The last tests
 * cover normalizing and the switch to and from a secure field.
 */
#include <gtest/gtest.h>

#include "oskel/edit_model.h"

namespace oskel {
namespace {

// "ab " then a pill over "@Anna" (3..8), then " cd".
EditModel with_pill() {
  EditModel model = edit_model_from_str("ab @Anna cd");
  // The pill's five bytes bring the text to 11 bytes, which is the end that the cases clamp to.
  model.marks = {EditMark{MarkKind::pill, "user:7", 3, 8}};
  return model;
}

TEST(EditSelection, SettersClampAndKeepOutOfPills) {
  // Only op 0 reads a, and only ops 1 and 2 read extend; other rows fill them with placeholders.
  const struct {
    const char* what;
    uint64_t anchor, caret;  // before
    int op;                  // 0 set_selection(a, p), 1 set_caret, 2 move_caret, 3 collapse_to
    uint64_t a, p;
    bool extend;
    uint64_t want_anchor, want_caret;
  } cases[] = {
      {"selection past the end clamps", 0, 0, 0, 99, 99, false, 11, 11},
      {"collapsed inside a pill, nearer start", 0, 0, 0, 4, 4, false, 3, 3},
      {"collapsed inside a pill, past the middle", 0, 0, 0, 6, 6, false, 8, 8},
      {"collapsed inside a pill, nearer end", 0, 0, 0, 7, 7, false, 8, 8},
      {"ends inside widen outward", 0, 0, 0, 6, 1, false, 8, 1},
      {"caret moving forward into a pill goes to its end", 0, 0, 1, 0, 4, false, 8, 8},
      {"caret moving back into a pill goes to its start", 11, 11, 1, 0, 7, false, 3, 3},
      {"caret extends with the anchor kept", 1, 1, 1, 0, 10, true, 1, 10},
      {"move collapses a selection to its start going left", 2, 10, 2, 0, 9, false, 2, 2},
      {"move collapses a selection to its end going right", 10, 2, 2, 0, 3, false, 10, 10},
      {"move with extend travels", 2, 10, 2, 0, 11, true, 2, 11},
      {"move on a collapsed caret travels", 1, 1, 2, 0, 2, false, 2, 2},
      {"collapse clamps and snaps", 0, 9, 3, 0, 6, false, 8, 8},
  };
  for (const auto& c : cases) {
    EditModel model = with_pill();
    model.anchor = c.anchor;
    model.caret = c.caret;
    // Typing marks belong to one selection, so they are made for the row's starting one. They are
    // then still valid before the call, and their absence afterwards is the setter's doing.
    model.typing_marks = TypingMarks{c.anchor, c.caret, {{MarkKind::strong, {}}}};
    switch (c.op) {
      case 0:
        // The pill 3..8 has its middle at 5.5, so a collapsed 4 goes to 3 and a collapsed 6 to 8.
        // With 6 and 1 the anchor is the later end and moves out to 8, while the caret at 1 stays.
        edit_set_selection(model, c.a, c.p);
        break;
      case 1:
        // Direction counts here, not distance: from 0 a caret sent to 4 lands on 8, although 3 is
        // nearer, and from 11 a caret sent to 7 lands on 3. Otherwise a step into the pill could
        // bounce back to where it began.
        edit_set_caret(model, c.p, c.extend);
        break;
      case 2:
        // Without extend, a selection collapses to one of its ends and the target only gives the
        // direction, judged from the caret. With 2..10 and the caret at 10, target 9 lies to the
        // left and gives 2; with the caret at 2, target 3 lies to the right and gives 10.
        edit_move_caret(model, c.p, c.extend);
        break;
      default:
        edit_collapse_to(model, c.p);
        break;
    }
    EXPECT_EQ(model.anchor, c.want_anchor) << c.what;
    EXPECT_EQ(model.caret, c.want_caret) << c.what;
    EXPECT_FALSE(model.typing_marks) << c.what;
  }
}

// Offset 2 is equally far from 0 and 4, and the tie goes to the end.
TEST(EditSelection, CaretMidwayInAPillGoesToItsEnd) {
  EditModel model = edit_model_from_str("abcd");
  model.marks = {EditMark{MarkKind::pill, "x", 0, 4}};
  edit_collapse_to(model, 2);
  EXPECT_EQ(model.caret, 4u);
}

TEST(EditSelection, MidCharacterPositionsMoveBack) {
  EditModel model = edit_model_from_str("aé🇩🇪");  // é 1..3, flags 3..11
  // Offset 2 is inside the é and goes back to 1; offset 6 is inside the first half of the flag and
  // goes back to 3.
  edit_set_selection(model, 2, 6);
  EXPECT_EQ(model.anchor, 1u);
  EXPECT_EQ(model.caret, 3u);
  EXPECT_EQ(edit_selected_text(model), "é");
  // These writes bypass the setters, so selection_byte_range has to repair and order the ends
  // itself: 100 becomes 11, 2 becomes 1, and the smaller comes first.
  model.anchor = 100;
  model.caret = 2;
  EXPECT_EQ(selection_byte_range(model), (std::pair<uint64_t, uint64_t>{1, 11}));
}

TEST(EditLines, LineOfOffsetAndRange) {
  // The lines start at 0, 3 and 4. A line's range leaves out its newline, so the empty middle line
  // is 3..3, and a line number past the last gives the empty range at the end of the text.
  EditModel model = edit_model_from_str("ab\n\ncd");
  using Range = std::pair<uint64_t, uint64_t>;
  const struct {
    uint64_t line;
    Range range;
  } ranges[] = {{0, {0, 2}}, {1, {3, 3}}, {2, {4, 6}}, {3, {6, 6}}, {99, {6, 6}}};
  for (const auto& c : ranges) EXPECT_EQ(edit_line_range(model, c.line), c.range) << c.line;
  const struct {
    uint64_t offset, line;
  } lines[] = {{0, 0}, {2, 0}, {3, 1}, {4, 2}, {6, 2}, {99, 2}};
  for (const auto& c : lines) EXPECT_EQ(edit_line_of_offset(model, c.offset), c.line) << c.offset;
  EXPECT_EQ(edit_line_range(edit_model_from_str(""), 0), (Range{0, 0}));
}

// The two directions have separate inputs in each row. In "aé€" the characters start at 0, 1 and
// 3, and each bullet takes three bytes, so offset 3 follows two characters and shows at 6. Display
// offset 5 lies within the second bullet, so only one whole character counts and the result is 1.
// Under the fixed mask, offset 2 shows at its end, 36, and display offset 0 maps back to the end
// of the text, 6.
TEST(EditLines, DisplayOffsetsForPlainMaskedAndFixedMask) {
  const struct {
    const char* what;
    bool secure, revealed;
    uint8_t line_mode;
    const char* text;
    uint64_t offset, display;      // to display
    uint64_t from_display, model;  // from display
  } cases[] = {
      {"plain clamps", false, false, 0, "aé", 9, 3, 9, 3},
      {"plain passes through", false, false, 0, "aé", 1, 1, 2, 2},
      {"masked counts characters", true, false, 0, "aé€", 3, 6, 6, 3},
      {"masked rounds down within a bullet", true, false, 0, "aé€", 6, 9, 5, 1},
      {"masked past the text", true, false, 0, "aé€", 99, 9, 99, 6},
      {"revealed is plain", true, true, 0, "aé€", 3, 3, 4, 4},
      {"fixed mask shows 12 bullets", true, false, 2, "secret", 2, 36, 0, 6},
      {"fixed mask of nothing", true, false, 2, "", 0, 0, 9, 0},
  };
  for (const auto& c : cases) {
    EditModel model = edit_model_from_str(c.text);
    edit_set_secure(model, c.secure);
    model.revealed = c.revealed;
    model.line_mode = c.line_mode;
    EXPECT_EQ(edit_offset_to_display(model, c.offset), c.display) << c.what;
    EXPECT_EQ(edit_offset_from_display(model, c.from_display), c.model) << c.what;
  }
}

TEST(EditDisplay, ShownTextAndRangesOfPlainMaskedAndComposingFields) {
  const std::string bullets12 = [] {
    std::string b;
    for (int i = 0; i < 12; ++i) b += "\u2022";
    return b;
  }();
  // Under the fixed mask a range that holds text covers all 36 bytes, whatever its position, and
  // an empty one gives 0..0. The revealed row also has line mode 2 and still shows its text, so
  // revealing overrides the fixed mask.
  const struct {
    const char* what;
    bool secure, revealed;
    uint8_t line_mode;
    const char* text;
    uint64_t anchor, caret;
    std::optional<std::string> composition;
    std::string shown;
    std::pair<uint64_t, uint64_t> range, shown_range;  // a model range and where it shows
  } cases[] = {
      {"plain", false, false, 0, "hello", 5, 5, std::nullopt, "hello", {1, 9}, {1, 5}},
      {"masked", true, false, 0, "abc", 3, 3, std::nullopt, "\u2022\u2022\u2022", {1, 3}, {3, 9}},
      {"masked multi-byte",
       true,
       false,
       0,
       "a\u00e9",
       3,
       3,
       std::nullopt,
       "\u2022\u2022",
       {1, 3},
       {3, 6}},
      {"fixed mask, one character",
       true,
       false,
       2,
       "x",
       1,
       1,
       std::nullopt,
       bullets12,
       {0, 1},
       {0, 36}},
      {"fixed mask, forty",
       true,
       false,
       2,
       "0123456789012345678901234567890123456789",
       40,
       40,
       std::nullopt,
       bullets12,
       {3, 9},
       {0, 36}},
      {"fixed mask, empty range",
       true,
       false,
       2,
       "secret",
       6,
       6,
       std::nullopt,
       bullets12,
       {2, 2},
       {0, 0}},
      {"fixed mask of nothing", true, false, 2, "", 0, 0, std::nullopt, "", {0, 0}, {0, 0}},
      {"revealed", true, true, 2, "abc", 3, 3, std::nullopt, "abc", {1, 3}, {1, 3}},
      {"composing", false, false, 0, "hello", 1, 3, "XYZ", "hXYZlo", {1, 3}, {1, 3}},
      {"secure never shows a composition",
       true,
       true,
       0,
       "abc",
       1,
       2,
       "XYZ",
       "abc",
       {0, 3},
       {0, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EditModel model = edit_model_from_str(c.text);
    edit_set_secure(model, c.secure);
    model.revealed = c.revealed;
    model.line_mode = c.line_mode;
    model.anchor = c.anchor;
    model.caret = c.caret;
    // This has to follow edit_set_secure, which drops a composition when it makes a field secure.
    // Set earlier, it would be gone, and the row about secure fields would have nothing to hide.
    if (c.composition) model.composition = EditComposition{*c.composition, std::nullopt};
    EXPECT_EQ(edit_display_text(edit_state_snapshot(model)), c.shown);
    EXPECT_EQ(edit_display_range(model, c.range.first, c.range.second), c.shown_range);
  }
}

TEST(EditDisplay, MarkRangesAroundACompositionAndPastTheText) {
  EditModel model = edit_model_from_str("hello");
  model.anchor = 1;
  model.caret = 3;
  model.composition = EditComposition{"XYZ", std::nullopt};
  const EditStateSnapshot composing = edit_state_snapshot(model);
  EXPECT_EQ(edit_display_ranges(composing, 0, 5),
            (std::vector<ByteRange>{{0, 1}, {4, 6}}));  // hXYZlo
  EXPECT_EQ(edit_display_ranges(composing, 3, 5), (std::vector<ByteRange>{{4, 6}}));
  EXPECT_EQ(edit_display_ranges(composing, 0, 1), (std::vector<ByteRange>{{0, 1}}));
  EXPECT_TRUE(edit_display_ranges(composing, 1, 3).empty());
  // A range past the text or into a character is cut back to whole ones.
  EditModel plain = edit_model_from_str("a\u00e9");
  const EditStateSnapshot s = edit_state_snapshot(plain);
  EXPECT_EQ(edit_display_ranges(s, 0, 99), (std::vector<ByteRange>{{0, 3}}));
  EXPECT_EQ(edit_display_ranges(s, 0, 2), (std::vector<ByteRange>{{0, 1}}));
  EXPECT_TRUE(edit_display_ranges(s, 1, 2).empty());
}

TEST(EditNormalize, DropsDisallowedKindsAndStaleTypingMarks) {
  EditModel model = edit_model_from_str("a\nb\nc");
  model.line_kinds = {line_entry(LineKind::quote), line_entry(LineKind::bullet, 2),
                      line_entry(LineKind::code)};
  // Bit n allows the kind with value n. Bit 0 is set too, and the shift binds tighter than the
  // bar.
  model.allowed_line_kinds = 1u << static_cast<unsigned>(LineKind::bullet) | 1u;
  model.allowed_marks = 1u << static_cast<unsigned>(MarkKind::em);
  model.marks = {EditMark{MarkKind::strong, {}, 0, 1}, EditMark{MarkKind::em, {}, 0, 1}};
  model.anchor = model.caret = 1;
  // The offsets match the selection, so the record survives and only its strong entry is filtered
  // out.
  model.typing_marks = TypingMarks{1, 1, {{MarkKind::strong, {}}, {MarkKind::em, {}}}};
  edit_normalize(model);
  EXPECT_EQ(model.line_kinds,
            (std::vector<uint16_t>{line_entry(LineKind::paragraph), line_entry(LineKind::bullet, 2),
                                   line_entry(LineKind::paragraph)}));
  EXPECT_EQ(model.marks, (std::vector<EditMark>{EditMark{MarkKind::em, {}, 0, 1}}));
  ASSERT_TRUE(model.typing_marks);
  EXPECT_EQ(model.typing_marks->specs, (std::vector<MarkSpec>{{MarkKind::em, {}}}));

  // Moving one end is enough: the pair no longer matches the offsets kept with the typing marks,
  // so the whole record goes.
  model.caret = 0;  // the selection moved away from where the marks were set
  edit_normalize(model);
  EXPECT_FALSE(model.typing_marks);

  EditModel code = edit_model_from_str("x");
  code.line_kinds = {line_entry(LineKind::code)};
  code.typing_marks = TypingMarks{1, 1, {{MarkKind::strong, {}}}};
  edit_normalize(code);
  EXPECT_FALSE(code.typing_marks) << "no typing marks on a code line";
}

TEST(EditModelState, SecureSwitchAndClearKeepFlagsAndWipe) {
  EditModel model = edit_model_from_str("a\nb");
  model.marks = {EditMark{MarkKind::strong, {}, 0, 1}};
  model.continued_lines = {1};
  model.composition = EditComposition{"pre", std::nullopt};
  model.typing_marks = TypingMarks{3, 3, {}};
  model.rich = true;
  // Everything but the text goes with the switch itself, without a call to edit_normalize.
  edit_set_secure(model, true);
  EXPECT_TRUE(model.secure);
  EXPECT_TRUE(model.marks.empty());
  EXPECT_TRUE(model.line_kinds.empty());
  EXPECT_TRUE(model.continued_lines.empty());
  EXPECT_FALSE(model.typing_marks);
  EXPECT_FALSE(model.composition);
  EXPECT_EQ(model.text, "a\nb");

  model.edited = true;
  model.line_mode = 2;
  // The address and capacity are read before the clear, so that the check covers every byte the
  // string could hold and not only the three in use.
  const char* buffer = model.text.data();
  std::size_t capacity = model.text.capacity();
  edit_model_clear(model);
  EXPECT_EQ(model.text, "");
  EXPECT_EQ(model.anchor, 0u);
  EXPECT_TRUE(model.line_kinds.empty()) << "a secure field keeps no line table";
  EXPECT_FALSE(model.edited);
  EXPECT_TRUE(model.secure && model.rich && model.line_mode == 2);
  // A short text lives in the string object itself, so its old bytes stay
  // readable there: they must be zero.
  ASSERT_EQ(model.text.data(), buffer);
  for (std::size_t i = 0; i < capacity; ++i) EXPECT_EQ(buffer[i], '\0') << i;

  // Leaving secure mode lets the next clear put back the table with one paragraph that an ordinary
  // empty text has.
  edit_set_secure(model, false);
  edit_model_clear(model);
  EXPECT_EQ(model.line_kinds, (std::vector<uint16_t>{line_entry(LineKind::paragraph)}));
}

}  // namespace
}  // namespace oskel
