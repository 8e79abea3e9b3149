#include "oskel/edit_moves.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

TEST(Graphemes, StepOverWholeClusters) {
  const std::string flag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";  // 🇩🇪, 8 bytes
  const std::string e_acute = "e\xCC\x81";                      // e + combining acute
  const std::string text = "a" + flag + e_acute + "b";          // 1 + 8 + 3 + 1
  const struct {
    uint64_t position, next, prev;
  } cases[] = {{0, 1, 0}, {1, 9, 0}, {9, 12, 1}, {12, 13, 9}, {13, 13, 12}, {99, 99, 12}};
  for (const auto& c : cases) {
    EXPECT_EQ(next_grapheme_boundary(text, c.position), c.next) << c.position;
    EXPECT_EQ(prev_grapheme_boundary(text, c.position), c.prev) << c.position;
  }
  EXPECT_EQ(next_grapheme_boundary("", 0), 0u);
  EXPECT_EQ(prev_grapheme_boundary("", 0), 0u);
}

TEST(Graphemes, LineBreaks) {
  EXPECT_TRUE(text_has_line_break("a\nb"));
  EXPECT_TRUE(text_has_line_break("a\rb"));
  EXPECT_FALSE(text_has_line_break("a\u2028b\tc"));
}

TEST(WordMoves, SkipSpaceThenAWordAndTreatPillsAsWords) {
  // "one two @Anna, x" with a pill over "@Anna" (8..13).
  EditModel model = edit_model_from_str("one two @Anna, x");
  model.marks = {EditMark{MarkKind::pill, "user:1", 8, 13}};
  const struct {
    uint64_t position, next_end, prev_start;
  } cases[] = {
      {0, 3, 0},     // from the start: the first word's end
      {3, 7, 0},     // spaces skipped forward
      {7, 13, 4},    // a pill after spaces is one word
      {10, 13, 8},   // inside the pill: its edges
      {13, 14, 8},   // just after the pill: back to its start; "," is a word
      {6, 7, 4},     // mid-word
      {16, 16, 15},  // at the end
      {99, 16, 15},  // past the end clamps
  };
  for (const auto& c : cases) {
    EXPECT_EQ(edit_next_word_end(model, c.position), c.next_end) << c.position;
    EXPECT_EQ(edit_prev_word_start(model, c.position), c.prev_start) << c.position;
  }
}

TEST(WordMoves, PillDirectlyAfterAWordStopsTheWord) {
  EditModel model = edit_model_from_str("ab@Anna cd");
  model.marks = {EditMark{MarkKind::pill, "user:1", 2, 7}};
  EXPECT_EQ(edit_next_word_end(model, 0), 2u);
  EXPECT_EQ(edit_prev_word_start(model, 7), 2u);
  EXPECT_EQ(edit_prev_word_start(model, 2), 0u);
}

TEST(WordMoves, MaskedFieldsJumpToTheEnds) {
  EditModel model = edit_model_from_str("ab cd\nef");
  model.caret = 4;
  edit_set_secure(model, true);
  EXPECT_EQ(edit_next_word_end(model, 0), 8u);
  EXPECT_EQ(edit_prev_word_start(model, 8), 0u);
  EXPECT_EQ(edit_logical_line_boundary(model, false), 0u);
  EXPECT_EQ(edit_logical_line_boundary(model, true), 8u);
  model.revealed = true;
  EXPECT_EQ(edit_next_word_end(model, 0), 2u);
}

TEST(LineBoundary, LogicalLineAroundTheCaret) {
  EditModel model = edit_model_from_str("ab\ncd\n");
  const struct {
    uint64_t caret, start, end;
  } cases[] = {{0, 0, 2}, {2, 0, 2}, {3, 3, 5}, {4, 3, 5}, {6, 6, 6}, {99, 6, 6}};
  for (const auto& c : cases) {
    model.caret = c.caret;
    EXPECT_EQ(edit_logical_line_boundary(model, false), c.start) << c.caret;
    EXPECT_EQ(edit_logical_line_boundary(model, true), c.end) << c.caret;
  }
}

}  // namespace
}  // namespace oskel
