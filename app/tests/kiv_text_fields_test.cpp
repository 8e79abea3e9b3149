// Every text field of the running program shows a blinking caret once a
// click puts the keyboard there: the composer, the search field, the note
// editor and the quick note, with and without a window manager.

#include <gmock/gmock.h>

#include "kiv_session.h"

namespace {

using namespace kiv::screen_test;

using KivTextFields = ScreenTest;

struct FieldSpot {
  const char* name;
  int x, y;     // where the click lands
  int caret_x;  // about where the caret then stands
};

// The widened main window: the composer at the foot of the list, the search
// field at its head, the editor's first line (the caret after its last word).
constexpr FieldSpot kMainWindowFields[] = {
    {"composer", 180, 497, 27},
    {"search", 140, 58, 45},
    {"note editor", kTextLeft + 300, kFirstLineY, kTextLeft + 130},
};

TEST_P(KivTextFields, AClickShowsABlinkingCaretInEveryField) {
  KivSession kiv(GetParam(), "Alpha Bravo Charlie\nDelta Echo Foxtrot\n");
  ASSERT_EQ(kiv.error(), "");
  ASSERT_TRUE(kiv.open_note());
  for (const FieldSpot& field : kMainWindowFields) {
    SCOPED_TRACE(field.name);
    ASSERT_TRUE(kiv.click(field.x, field.y));
    // The caret shows and hides in turn: two looks of the field that differ
    // only by a thin upright bar where the caret stands.
    Area bar;
    const Area around{field.x - 200, field.y - 20, field.x + 200, field.y + 20};
    EXPECT_TRUE(kiv.alternates(
        around, [&](const Area& a) { return caret_like(a, field.caret_x, field.y); }, 0, &bar))
        << "bar " << bar.left << "," << bar.top << " " << bar.right << "," << bar.bottom;
  }
  kiv.save(std::string("kiv_caret_") + manager_name({GetParam(), 0}) + ".png");

  const uint32_t quick_note = kiv.open_quick_note();
  ASSERT_NE(quick_note, 0u);
  ASSERT_TRUE(
      kiv.tool({"mousemove", "--window", std::to_string(quick_note), "200", "30", "click", "1"}));
  EXPECT_TRUE(kiv.alternates(
      {0, 10, 400, 50}, [](const Area& a) { return caret_like(a, 22, 30); }, quick_note));
}

INSTANTIATE_TEST_SUITE_P(Managers, KivTextFields, testing::Bool(), manager_name);

}  // namespace
