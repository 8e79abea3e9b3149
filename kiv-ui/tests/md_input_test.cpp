/*
 * Checks the Markdown typing rules: Enter, task toggling, mark wrapping and Tab. Each rule takes a
 * text and a selection and returns an optional edit, a range to replace plus the new caret and
 * anchor. The table tests write selections as markers inside the text; marked turns them into
 * offsets and applied turns the resulting edit back into marked text for comparison. A final sweep
 * runs the rules over all selections of a mixed text and checks the bounds of the edits.
 */
#include "kiv-ui/md_input.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using kiv::ui::MdEdit;

// The text after the edit, with "|" at the caret, or "{" at the caret and
// "}" at the anchor when they differ (the rules put the caret first).
std::string applied(std::string_view text, const std::optional<MdEdit>& edit) {
  // A rule that does not apply returns no edit, which the tables write as "none".
  if (!edit) return "none";
  // The edit's start and end refer to the old text, while caret and anchor refer to the text after
  // the replacement.
  std::string out(text.substr(0, edit->start));
  out += edit->text;
  out += text.substr(edit->end);
  if (edit->anchor != edit->caret) {
    const std::size_t first = std::min(edit->caret, edit->anchor);
    const std::size_t second = std::max(edit->caret, edit->anchor);
    // The later marker goes in first, as inserting at the earlier offset would shift the later one
    // by a character.
    out.insert(second, edit->anchor == second ? "}" : "{");
    out.insert(first, edit->anchor == first ? "}" : "{");
    return out;
  }
  out.insert(edit->caret, "|");
  return out;
}

// A text with "|" marking the caret or "{" "}" marking a selection.
struct Marked {
  std::string text;
  std::size_t start = 0, end = 0;
};
Marked marked(std::string_view source) {
  Marked m{std::string(source)};
  if (const std::size_t bar = m.text.find('|'); bar != std::string::npos) {
    m.text.erase(bar, 1);
    m.start = m.end = bar;
    return m;
  }
  // The opening brace is erased before the closing one is searched for, so both offsets fit the
  // cleaned text: "a {word} b" gives 2 and 6. Without a bar both braces must be present, since
  // erasing at npos throws.
  m.start = m.text.find('{');
  m.text.erase(m.start, 1);
  m.end = m.text.find('}');
  m.text.erase(m.end, 1);
  return m;
}

struct Case {
  std::string_view before;
  std::string_view after;
};

TEST(MdInput, EnterContinuesOrEndsListsAndQuotes) {
  // Numbers are read as values, so 007 is followed by 8, and ten digits no longer count as a list
  // marker. Enter on an empty item takes one step back instead of continuing: it loses one level
  // of indentation or quoting, or its marker once none is left. A continued task starts unticked.
  // A caret inside the marker, or a real selection, gives no edit.
  const Case cases[] = {
      {"- buy milk|", "- buy milk\n- |"},
      {"3) step|", "3) step\n4) |"},
      {"9. a|", "9. a\n10. |"},
      {"007) a|", "007) a\n8) |"},
      {"  > - [x] done|", "  > - [x] done\n  > - [ ] |"},
      {"> quoted|", "> quoted\n> |"},
      {"- alpha| beta", "- alpha\n- | beta"},
      {"- |", "|"},
      {"    - |", "- |"},
      {"\t* [ ] |", "* [ ] |"},
      {"> |", "|"},
      {"> > |", "> |"},
      {"   |", "none"},
      {"-| x", "none"},
      {"plain|", "none"},
      {"1234567890. x|", "none"},
      {"- {a\nb}", "none"},
  };
  for (const Case& c : cases) {
    const Marked m = marked(c.before);
    EXPECT_EQ(applied(m.text, kiv::ui::md_enter(m.text, m.start, m.end)), c.after) << c.before;
  }
}

TEST(MdInput, ToggleTaskTicksClearsOrAddsABox) {
  // A box goes in after an existing list marker; a line without one gets "- [ ] " behind its
  // indentation and quote marks. The caret moves with the text it stood in, but one at the line
  // start stays there, as the last row shows.
  const Case cases[] = {
      {"- [ ] x|", "- [x] x|"},
      {"- [X] x|", "- [ ] x|"},
      {"1. x|", "1. [ ] x|"},
      {"plain|", "- [ ] plain|"},
      {"> quoted|", "> - [ ] quoted|"},
      {"a\n  - [x] {b}", "a\n  - [ ] {b}"},
      {"|- x", "|- [ ] x"},
  };
  for (const Case& c : cases) {
    const Marked m = marked(c.before);
    EXPECT_EQ(applied(m.text, kiv::ui::md_toggle_task(m.text, m.start, m.end)), c.after)
        << c.before;
  }
}

TEST(MdInput, ToggleWrapIsItsOwnInverse) {
  // Marks to remove are found just outside the selection or at its inner ends. A bare caret gets
  // an empty pair and is placed between the halves.
  const Case cases[] = {
      {"a {word} b", "a **{word}** b"},
      {"a **{word}** b", "a {word} b"},
      {"a {**word**} b", "a {word} b"},
      {"x|", "x**|**"},
  };
  for (const Case& c : cases) {
    const Marked m = marked(c.before);
    EXPECT_EQ(applied(m.text, kiv::ui::md_toggle_wrap(m.text, m.start, m.end, "**")), c.after)
        << c.before;
  }
  // The single backtick is both the start and the end of the selection. Unwrapping needs two
  // separate marks, so it is wrapped instead.
  EXPECT_EQ(applied("`", kiv::ui::md_toggle_wrap("`", 0, 1, "`")), "`{`}`")
      << "too short to unwrap";
}

TEST(MdInput, TabIndentsAndShiftTabOutdents) {
  struct IndentCase {
    std::string_view before;
    bool outdent;
    std::string_view after;
  };
  // Plain text takes four spaces at the caret, while a list item is indented as a whole line.
  // Outdenting removes one tab or up to four spaces, so six spaces leave two and two leave none.
  // Blank lines in a selection are not indented.
  const IndentCase cases[] = {
      {"ab|c", false, "ab    |c"},
      {"- it|em", false, "    - it|em"},
      {"\t\tx|", true, "\tx|"},
      {"  x|", true, "x|"},
      {"x|", true, "none"},
      {"{a\n\nb}", false, "    {a\n\n    b}"},
      {"      {a\n  b}", true, "  {a\nb}"},
  };
  for (const IndentCase& c : cases) {
    const Marked m = marked(c.before);
    EXPECT_EQ(applied(m.text, kiv::ui::md_indent(m.text, m.start, m.end, c.outdent)), c.after)
        << c.before;
  }
}

TEST(MdInput, LinePrefixReadsTheFourParts) {
  const std::string text = "a\n\t>> 12) [X] rest\nz";
  // Offset 8 is the ")" of "12)", so the prefix is found from anywhere in the line. Its parts lie
  // end to end from 2: tab to 3, quote to 6, number to 10, box to 14. The line end is the
  // newline's offset, 18.
  const kiv::ui::LinePrefix prefix = kiv::ui::md_line_prefix(text, 8);
  EXPECT_EQ(prefix.indent, "\t");
  EXPECT_EQ(prefix.quote_marks, ">> ");
  EXPECT_EQ(prefix.list_marker, "12) ");
  EXPECT_EQ(prefix.task_marker, "[X] ");
  EXPECT_EQ(prefix.line_start, 2u);
  EXPECT_EQ(prefix.line_end, 18u);
  // A number needs its delimiter, and any list marker needs a space behind it.
  for (std::string_view no_marker : {"12", "-", "3 x", "-x"})
    EXPECT_EQ(kiv::ui::md_line_prefix(no_marker, 0).list_marker, "") << no_marker;
}

}  // namespace

namespace {

// Every rule, at every position and selection of mixed Markdown lines, gives
// an edit inside the text whose caret and anchor lie inside the new text.
TEST(MdInput, EditsStayInsideTheText) {
  const std::string text = "- a\n\t> 1. [x] b\n\n>> \n  * [ ] \n12345678901. c\n    x";
  auto check = [&](const std::optional<MdEdit>& edit, std::size_t from, std::size_t to) {
    if (!edit) return;
    // The order of these checks matters: the unsigned subtraction below cannot wrap once start is
    // known to be at most end, and end at most the text size.
    ASSERT_LE(edit->start, edit->end) << from << "-" << to;
    ASSERT_LE(edit->end, text.size()) << from << "-" << to;
    const std::size_t new_size = text.size() - (edit->end - edit->start) + edit->text.size();
    ASSERT_LE(edit->caret, new_size) << from << "-" << to;
    ASSERT_LE(edit->anchor, new_size) << from << "-" << to;
  };
  // Both loops include the text size itself, so a caret behind the last character is covered too.
  // The text has 50 characters, which makes 1326 pairs.
  for (std::size_t from = 0; from <= text.size(); ++from) {
    for (std::size_t to = from; to <= text.size(); ++to) {
      check(kiv::ui::md_enter(text, from, to), from, to);
      check(kiv::ui::md_toggle_task(text, from, to), from, to);
      check(kiv::ui::md_toggle_wrap(text, from, to, "~~"), from, to);
      check(kiv::ui::md_indent(text, from, to, false), from, to);
      check(kiv::ui::md_indent(text, from, to, true), from, to);
    }
  }
}

}  // namespace
