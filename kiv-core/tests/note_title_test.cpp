#include <gtest/gtest.h>

#include "kiv-core/format.h"

namespace kiv::core {
namespace {

TEST(NoteTitle, StripsMarkdownFromTheFirstLineWithText) {
  struct Case {
    const char* body;
    const char* title;
  } cases[] = {
      {"", "Untitled"},
      {"\n  \n\t\n", "Untitled"},
      {"## Summary", "Untitled"},
      {"## Summary\n\nShort\n\n---\n\nBody", "Short"},
      {"# Hello", "Hello"},
      {"### Hello", "Hello"},
      {" # Hello", "# Hello"},
      {"- [x] Buy **milk**", "Buy milk"},
      {"* [ ] task", "task"},
      {"+ item", "item"},
      {"-no bullet", "-no bullet"},
      {"1) Call [Sam](https://sam.example)", "Call Sam"},
      {"12. Twelve", "Twelve"},
      {"2026 was a year", "2026 was a year"},
      {"> quoted > twice", "quoted > twice"},
      {"snake_case_word", "snake_case_word"},
      {"_one_ and *two*", "one and two"},
      {"a * b * c", "a * b * c"},
      {"__bold__ and `code`", "bold and code"},
      {"![alt](x.png) after", "!alt after"},
      {"[not a link] (x)", "[not a link] (x)"},
      {"\r\nWindows line\r\nnext", "Windows line"},
      {"   \n  Trimmed  \n", "Trimmed"},
      {"**", "Untitled"},
      {"caf\xC3\xA9 _\xC3\xA9t\xC3\xA9_", "caf\xC3\xA9 \xC3\xA9t\xC3\xA9"},
      {"x_y_ z", "x_y_ z"},
  };
  for (const auto& c : cases) EXPECT_EQ(note_title(c.body), c.title) << c.body;
}

// A title is one line wherever it shows; a note that is one huge line (an
// agent's dump, a pasted log) must not make every list and INDEX.md line
// as long as the note.
TEST(NoteTitle, IsCutAtAFewHundredBytesOnACharacterBoundary) {
  std::string e_acutes;
  for (int i = 0; i < 2000; ++i) e_acutes += "\xC3\xA9";
  EXPECT_EQ(note_title(e_acutes), e_acutes.substr(0, 300));
  EXPECT_EQ(note_title("a" + e_acutes), "a" + e_acutes.substr(0, 298));
  EXPECT_EQ(note_title("# **" + std::string(5000, 'x') + "**"), std::string(300, 'x'));
  // Leading white space does not eat into the part looked at.
  EXPECT_EQ(note_title(std::string(10000, ' ') + "late title"), "late title");
  // Marks are still removed from the cut line, and the cut leaves no space
  // at its end.
  EXPECT_EQ(note_title("- " + std::string(299, 'y') + " tail"), std::string(299, 'y'));
}

}  // namespace
}  // namespace kiv::core
