// The framework's controls as the playground shows them on the running
// program on a private Xvfb, with and without a window manager: a disabled
// button ignores clicks and Tab passes over it, and a selection across the
// virtual rows of a 10,000-row list copies exactly the rows it covers.

#include <gmock/gmock.h>

#include <sstream>
#include <string>

#include "kiv_session.h"

namespace {

using namespace kiv::screen_test;

using KivFrameworkControls = ScreenTest;

// Where the stage shows the stories in the playground's first window
// (826 by 600, the story list 200 wide).
constexpr int kButtonsY = 300;
constexpr int kFirstX = 237, kSecondX = 373, kThirdX = 509;
// The long list's rows are 24 high from the window's top; their text
// starts at x 205.
constexpr int kRowTextX = 208;
int row_y(int row) {
  return 24 * row + 12;
}

// "Row N" lines, each the one after the line before it.
bool consecutive_rows(const std::string& text, int first, int* count) {
  std::istringstream lines(text);
  std::string line;
  int expected = first;
  *count = 0;
  while (std::getline(lines, line)) {
    if (line != "Row " + std::to_string(expected)) return false;
    ++expected;
    ++*count;
  }
  return *count > 0;
}

// The story's first button shows its blue: the stage is up.
bool shows_first_button(KivSession& kiv) {
  return eventually([&] {
    const auto pixels = kiv.shown();
    if (!pixels || pixels->width <= uint32_t(kFirstX) || pixels->height <= uint32_t(kButtonsY))
      return false;
    const uint8_t* p = &pixels->rgba[(size_t(kButtonsY + 10) * pixels->width + kFirstX) * 4];
    return p[2] > 150 && p[2] > p[0] + 60;
  });
}

TEST_P(KivFrameworkControls, ADisabledButtonIgnoresClicksAndTabSkipsIt) {
  KivSession kiv(GetParam(), "Alpha\n", {"--playground", "Framework/Buttons"});
  ASSERT_EQ(kiv.error(), "");
  ASSERT_TRUE(shows_first_button(kiv));
  ASSERT_TRUE(kiv.tool({"windowfocus", "--sync", kiv.window()}));
  // Each counted press adds its button's name to the clipboard's text.
  ASSERT_TRUE(kiv.click(kFirstX, kButtonsY));
  ASSERT_TRUE(kiv.selection_becomes("clipboard", "First")) << kiv.selection("clipboard");
  ASSERT_TRUE(kiv.click(kSecondX, kButtonsY));
  ASSERT_TRUE(kiv.click(kThirdX, kButtonsY));
  EXPECT_TRUE(kiv.selection_becomes("clipboard", "First Third")) << kiv.selection("clipboard");
  // From the first button Tab goes to the third; Space presses it.
  ASSERT_TRUE(kiv.click(kFirstX, kButtonsY));
  ASSERT_TRUE(kiv.selection_becomes("clipboard", "First Third First"));
  ASSERT_TRUE(kiv.key("Tab"));
  ASSERT_TRUE(kiv.key("space"));
  EXPECT_TRUE(kiv.selection_becomes("clipboard", "First Third First Third"))
      << kiv.selection("clipboard");
}

TEST_P(KivFrameworkControls, ASelectionAcrossVirtualRowsCopiesEveryRowItCovers) {
  KivSession kiv(GetParam(), "Alpha\n", {"--playground", "Framework/Long list"});
  ASSERT_EQ(kiv.error(), "");
  // The rows show: row 0's text is drawn where the list starts.
  ASSERT_TRUE(eventually([&] {
    const auto pixels = kiv.shown();
    if (!pixels || pixels->width < 300) return false;
    for (int x = kRowTextX; x < kRowTextX + 30; ++x) {
      const uint8_t* p = &pixels->rgba[(size_t(row_y(0)) * pixels->width + size_t(x)) * 4];
      if (p[0] > 200 && p[1] > 200 && p[2] > 200) return true;
    }
    return false;
  }));
  ASSERT_TRUE(kiv.tool({"windowfocus", "--sync", kiv.window()}));
  // Across rows that show: from inside row 2 to past the end of row 5.
  ASSERT_TRUE(kiv.move(kRowTextX, row_y(2)));
  ASSERT_TRUE(kiv.tool({"mousedown", "1"}));
  for (int x = kRowTextX + 20; x <= 320; x += 40) ASSERT_TRUE(kiv.move(x, row_y(5)));
  ASSERT_TRUE(kiv.tool({"mouseup", "1"}));
  ASSERT_TRUE(kiv.tool({"sleep", "0.3", "key", "ctrl+c"}));
  EXPECT_TRUE(kiv.selection_becomes("clipboard", "Row 2\nRow 3\nRow 4\nRow 5"))
      << kiv.selection("clipboard");
  // Across rows that never show together: the wheel scrolls the list far
  // down while the button is held, so the rows between the press and the
  // release were never realised at once.
  ASSERT_TRUE(kiv.move(kRowTextX, row_y(2)));
  ASSERT_TRUE(kiv.tool({"mousedown", "1"}));
  for (int y = row_y(4); y <= row_y(12); y += 48) ASSERT_TRUE(kiv.move(kRowTextX + 10, y));
  ASSERT_TRUE(kiv.tool({"click", "--repeat", "120", "--delay", "15", "5"}));
  ASSERT_TRUE(kiv.tool({"sleep", "1.5"}));
  ASSERT_TRUE(kiv.move(kRowTextX + 14, row_y(12) + 2));
  ASSERT_TRUE(kiv.move(kRowTextX + 40, row_y(12)));
  ASSERT_TRUE(kiv.tool({"sleep", "0.3", "mouseup", "1"}));
  ASSERT_TRUE(kiv.tool({"sleep", "0.3", "key", "ctrl+c"}));
  // How far the wheel took the list depends on how its steps were paced;
  // 25 rows show at once, so twice as many never did.
  int copied = 0;
  EXPECT_TRUE(eventually([&] {
    return consecutive_rows(kiv.selection("clipboard"), 2, &copied) && copied > 50;
  })) << copied
      << " rows: " << kiv.selection("clipboard").substr(0, 200);
  // The X PRIMARY selection holds the same text.
  EXPECT_EQ(kiv.selection("primary"), kiv.selection("clipboard"));
}

TEST_P(KivFrameworkControls, ControlAAndShiftClickReachRowsThatNeverShowed) {
  KivSession kiv(GetParam(), "Alpha\n", {"--playground", "Framework/Long list"});
  ASSERT_EQ(kiv.error(), "");
  ASSERT_TRUE(eventually([&] {
    const auto pixels = kiv.shown();
    return pixels && pixels->width >= 300;
  }));
  ASSERT_TRUE(kiv.tool({"windowfocus", "--sync", kiv.window()}));
  // A click in a row, then Control+A: every one of the 10,000 rows.
  ASSERT_TRUE(kiv.click(kRowTextX, row_y(2)));
  ASSERT_TRUE(kiv.tool({"sleep", "0.3", "key", "ctrl+a", "sleep", "0.3", "key", "ctrl+c"}));
  int copied = 0;
  EXPECT_TRUE(eventually([&] {
    return consecutive_rows(kiv.selection("clipboard"), 0, &copied) && copied == 10'000;
  })) << copied
      << " rows: " << kiv.selection("clipboard").substr(0, 200);
  // A click in row 3, the wheel far down, then Shift and a click: the rows
  // from the click to the Shift-click, though row 3 is long out of view.
  ASSERT_TRUE(kiv.click(kRowTextX, row_y(3)));
  ASSERT_TRUE(kiv.tool({"click", "--repeat", "60", "--delay", "15", "5"}));
  ASSERT_TRUE(kiv.tool({"sleep", "1.0"}));
  // The wheel leaves the rows at any offset: the Shift-click goes where a
  // row's text shows, not into the gap between two rows.
  int text_y = -1;
  std::optional<WindowPixels> still;
  ASSERT_TRUE(eventually([&] {
    auto before = kiv.shown();
    (void)kiv.tool({"sleep", "0.2"});
    still = kiv.shown();
    return before && still && before->rgba == still->rgba;
  })) << "the list kept moving";
  if (const auto& pixels = still) {
    int first = -1, last = -1;
    for (int y = row_y(10) - 12; y < row_y(10) + 12 && (last < 0 || y == last + 1); ++y)
      for (int x = kRowTextX; x < kRowTextX + 30; ++x) {
        const uint8_t* p = &pixels->rgba[(size_t(y) * pixels->width + size_t(x)) * 4];
        if (p[0] > 200 && p[1] > 200 && p[2] > 200) {
          if (first < 0) first = y;
          last = y;
          break;
        }
      }
    if (first >= 0) text_y = (first + last) / 2;
  }
  ASSERT_GE(text_y, 0) << "no row text near row 10";
  ASSERT_TRUE(kiv.tool({"keydown", "shift"}));
  ASSERT_TRUE(kiv.click(kRowTextX + 20, text_y));
  ASSERT_TRUE(kiv.tool({"keyup", "shift", "sleep", "0.3", "key", "ctrl+c"}));
  // The first line is row 3 from where the click fell in it, the last the
  // Shift-clicked row up to where that click fell.
  EXPECT_TRUE(eventually([&] {
    const std::string text = kiv.selection("clipboard");
    const size_t first_end = text.find('\n');
    const size_t last_start = text.rfind('\n');
    if (first_end == std::string::npos || first_end == 0 || text[first_end - 1] != '3' ||
        last_start == first_end)
      return false;
    return consecutive_rows(text.substr(first_end + 1, last_start - first_end - 1), 4, &copied) &&
           copied > 40;
  })) << copied
      << " rows: " << kiv.selection("clipboard").substr(0, 200);
}

INSTANTIATE_TEST_SUITE_P(Managers, KivFrameworkControls, testing::Bool(), manager_name);

}  // namespace
