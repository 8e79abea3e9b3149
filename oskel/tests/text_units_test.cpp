#include "oskel/text_units.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

TEST(TextUnitBounds, CharacterWordAndLineAroundAnOffset) {
  struct Case {
    const char* text;
    uint64_t offset;
    SelectionUnit unit;
    uint64_t start, end;
  };
  using U = SelectionUnit;
  const Case cases[] = {
      {"hello world", 10, U::word, 6, 11},       // the last character
      {"hello world", 11, U::word, 6, 11},       // the end: the word before it
      {"hello world", 2, U::word, 0, 5},         //
      {"hello world", 5, U::word, 5, 6},         // the space is its own segment
      {"ab\ncd", 2, U::word, 0, 2},              // a line feed: the word before it
      {"ab\r\ncd", 3, U::word, 0, 2},            // also after a carriage return
      {"ab\n\ncd", 3, U::word, 3, 4},            // an empty line: the break itself
      {"one\ntwo\nthree", 5, U::line, 4, 7},     // without its line feeds
      {"one\ntwo\nthree", 13, U::line, 8, 13},   // the end: the last line
      {"one\ntwo\nthree", 3, U::line, 0, 3},     // on the line feed
      {"h\xC3\xA9llo", 2, U::character, 1, 1},   // back to a character boundary
      {"h\xC3\xA9llo", 99, U::character, 6, 6},  // past the end
      {"", 0, U::word, 0, 0},
      {"", 0, U::line, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_unit_bounds(c.text, c.offset, c.unit),
              (std::pair<uint64_t, uint64_t>{c.start, c.end}))
        << c.text << " @" << c.offset;
  }
}

TEST(TextUnitBounds, ClicksChooseTheUnit) {
  EXPECT_EQ(selection_unit_for_clicks(1), SelectionUnit::character);
  EXPECT_EQ(selection_unit_for_clicks(2), SelectionUnit::word);
  EXPECT_EQ(selection_unit_for_clicks(3), SelectionUnit::line);
  EXPECT_EQ(selection_unit_for_clicks(7), SelectionUnit::line);
}

}  // namespace
}  // namespace oskel
