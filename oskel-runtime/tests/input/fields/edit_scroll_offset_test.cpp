// How far a single-line field scrolls its text to keep the caret in view.

#include <gtest/gtest.h>

#include "input/fields/caret.h"

namespace oskel {
namespace {

TEST(EditScrollOffset, TheTextScrollsJustFarEnoughForTheCaret) {
  struct Case {
    float stored, caret_x, layout_width;
    float expected;
  };
  // A 100 px field, a caret 2 px wide.
  const Case cases[] = {
      {0, 50, 80, 0},      // short text: never scrolls
      {0, 150, 200, 52},   // caret past the right edge: it lands 2 px inside
      {52, 120, 200, 52},  // caret back inside: the scroll holds
      {52, 30, 200, 30},   // caret left of the scrolled start: scrolls back to it
      {90, 200, 150, 52},  // never past the text's end (150 + 2 - 100)
      {-5, 0, 200, 0},     // never before its start
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(edit_scroll_offset(c.stored, c.caret_x, 2, 100, c.layout_width), c.expected)
        << c.stored << " " << c.caret_x;
  }
}

}  // namespace
}  // namespace oskel
