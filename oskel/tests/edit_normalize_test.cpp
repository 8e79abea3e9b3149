/*
 * Repairs hand-built edit models with the two normalizing calls and checks what is left. The table
 * test gives edit_normalize_marks text, line kinds and marks, and compares the whole mark list,
 * order included. The second test runs edit_normalize three times over one model, each time on the
 * state the last call left, so its steps cannot be reordered. Offsets are byte positions and
 * ranges are half open.
 */
#include <gmock/gmock.h>

#include "oskel/edit_model.h"

namespace oskel {
namespace {

EditMark mark(MarkKind kind, uint64_t start, uint64_t end, std::string text = {}) {
  return EditMark{kind, std::move(text), start, end};
}

struct Case {
  const char* what;
  std::string text;
  std::vector<uint16_t> lines;
  std::vector<EditMark> marks;
  std::vector<EditMark> expected;
};

TEST(EditNormalizeMarks, KeepsMarksCanonical) {
  const uint16_t para = line_entry(LineKind::paragraph), code = line_entry(LineKind::code);
  const Case cases[] = {
      {"touching marks of one kind merge",
       "abcdef",
       {para},
       {mark(MarkKind::strong, 3, 5), mark(MarkKind::strong, 0, 3)},
       {mark(MarkKind::strong, 0, 5)}},
      {"empty and reversed marks go",
       "abc",
       {para},
       {mark(MarkKind::em, 2, 2), mark(MarkKind::em, 3, 1)},
       {}},
      {"ends move back to a character boundary",
       "\xC3\xA9x",
       {para},
       {mark(MarkKind::strong, 1, 3)},
       {mark(MarkKind::strong, 0, 3)}},
      {"code lines cut marks",
       "ab\ncd\nef",
       {para, code, para},
       {mark(MarkKind::strong, 1, 7)},
       {mark(MarkKind::strong, 1, 3), mark(MarkKind::strong, 6, 7)}},
      {"the later link wins an overlap",
       "abcdef",
       {para},
       {mark(MarkKind::link, 0, 4, "a"), mark(MarkKind::link, 2, 6, "b")},
       {mark(MarkKind::link, 0, 2, "a"), mark(MarkKind::link, 2, 6, "b")}},
      {"links with one href merge",
       "abcdef",
       {para},
       {mark(MarkKind::link, 0, 3, "a"), mark(MarkKind::link, 3, 6, "a")},
       {mark(MarkKind::link, 0, 6, "a")}},
      {"overlapping and multi-line pills go",
       "ab\ncd",
       {para, para},
       {mark(MarkKind::pill, 0, 2, "p"), mark(MarkKind::pill, 1, 2, "q"),
        mark(MarkKind::pill, 1, 4, "r")},
       {mark(MarkKind::pill, 0, 2, "p")}},
      {"ordered by start, end, kind",
       "abcd",
       {para},
       {mark(MarkKind::em, 0, 2), mark(MarkKind::strong, 0, 2), mark(MarkKind::code, 0, 1)},
       {mark(MarkKind::code, 0, 1), mark(MarkKind::strong, 0, 2), mark(MarkKind::em, 0, 2)}},
  };
  for (const Case& c : cases) {
    EditModel model;
    model.text = c.text;
    model.line_kinds = c.lines;
    model.marks = c.marks;
    // In the code-line case the lines start at 0, 3 and 6. The mark 1..7 loses the code line and
    // keeps 1..3, which takes in the newline at 2, and 6..7.
    edit_normalize_marks(model);
    EXPECT_EQ(model.marks, c.expected) << c.what;
  }
}

TEST(EditNormalize, FixesLinesAndSelection) {
  EditModel model;
  model.text = "a\nb\nhi Anna";
  model.continued_lines = {5, 2, 0, 2};
  model.marks = {mark(MarkKind::pill, 7, 11, "user:7")};
  model.anchor = model.caret = 8;
  edit_normalize(model);
  EXPECT_EQ(model.line_kinds.size(), 3u);
  EXPECT_EQ(model.continued_lines, std::vector<uint32_t>{2});
  EXPECT_EQ(model.caret, 7u);  // nearer the pill's start
  EXPECT_EQ(model.anchor, 7u);

  // A real selection widens instead of snapping to the nearer side: 9 is the later end, so it
  // moves out to 11.
  model.anchor = 2;
  model.caret = 9;
  edit_normalize(model);
  EXPECT_EQ(model.caret, 11u);

  model.secure = true;
  edit_normalize(model);
  EXPECT_TRUE(model.marks.empty());
  EXPECT_TRUE(model.line_kinds.empty());
}

}  // namespace
}  // namespace oskel
