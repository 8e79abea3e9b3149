// The note editor under the keyboard, on the running program on a private
// Xvfb with and without a window manager: word-wise selection keys as in
// every Linux text field, a keyboard selection shown highlighted, and any
// selection offered to other programs as the X PRIMARY selection.

#include <gmock/gmock.h>

#include "kiv_session.h"

namespace {

using namespace kiv::screen_test;

using KivEditorKeys = ScreenTest;

TEST_P(KivEditorKeys, ControlShiftLeftAfterTheLastWordSelectsThatWord) {
  KivSession kiv(GetParam(), "Alpha Bravo Charlie\nDelta Echo Foxtrot\n");
  ASSERT_EQ(kiv.error(), "");
  ASSERT_TRUE(kiv.open_note());
  // Far right of the first line puts the caret after "Charlie".
  ASSERT_TRUE(kiv.click(kTextLeft + 300, kFirstLineY));
  ASSERT_TRUE(kiv.key("ctrl+shift+Left"));
  EXPECT_TRUE(kiv.selection_becomes("primary", "Charlie")) << kiv.selection("primary");
  ASSERT_TRUE(kiv.key("ctrl+c"));
  EXPECT_TRUE(kiv.selection_becomes("clipboard", "Charlie")) << kiv.selection("clipboard");
  ASSERT_TRUE(kiv.tool({"type", "Zulu"}));
  EXPECT_TRUE(kiv.body_becomes("Alpha Bravo Zulu\nDelta Echo Foxtrot\n")) << kiv.body();
}

TEST_P(KivEditorKeys, UpOnTheFirstLineGoesToTheStartOfTheNote) {
  KivSession kiv(GetParam(), "Alpha Bravo Charlie\nDelta Echo Foxtrot\n");
  ASSERT_EQ(kiv.error(), "");
  ASSERT_TRUE(kiv.open_note());
  ASSERT_TRUE(kiv.click(kTextLeft + 60, kFirstLineY));
  ASSERT_TRUE(kiv.key("Up"));
  ASSERT_TRUE(kiv.tool({"type", "Zulu "}));
  EXPECT_TRUE(kiv.body_becomes("Zulu Alpha Bravo Charlie\nDelta Echo Foxtrot\n")) << kiv.body();
}

TEST_P(KivEditorKeys, EnterAloneSplitsTheLineAndIsSaved) {
  KivSession kiv(GetParam(), "Alpha Bravo\n");
  ASSERT_EQ(kiv.error(), "");
  ASSERT_TRUE(kiv.open_note());
  ASSERT_TRUE(kiv.click(kTextLeft + 60, kFirstLineY));
  ASSERT_TRUE(kiv.key("Up"));  // the start of the note
  ASSERT_TRUE(kiv.tool({"key", "ctrl+Right", "Return"}));
  // No further key: the new line alone reaches the file.
  EXPECT_TRUE(kiv.body_becomes("Alpha\n Bravo\n")) << kiv.body();
}

TEST_P(KivEditorKeys, ShiftArrowsHighlightTheSelectionAndOfferItAsPrimary) {
  KivSession kiv(GetParam(), "Alpha Bravo Charlie\nDelta Echo Foxtrot\n");
  ASSERT_EQ(kiv.error(), "");
  ASSERT_TRUE(kiv.open_note());
  const int second_line = kFirstLineY + kLineHeight;
  ASSERT_TRUE(kiv.click(kTextLeft + 300, second_line));
  for (int i = 0; i < 7; ++i) ASSERT_TRUE(kiv.key("shift+Left"));
  EXPECT_TRUE(kiv.selection_becomes("primary", "Foxtrot")) << kiv.selection("primary");
  // The highlight covers the word "Foxtrot" at the end of the line.
  const auto highlighted = kiv.shows_highlight(second_line, kTextLeft + 80, kTextLeft + 118);
  EXPECT_TRUE(highlighted);
  if (highlighted)
    write_png(std::string("kiv_shift_select_") + manager_name({GetParam(), 0}) + ".png",
              *highlighted);
  // Shift+Up carries the selection to the line above.
  ASSERT_TRUE(kiv.key("shift+Up"));
  EXPECT_TRUE(eventually([&] {
    const std::string primary = kiv.selection("primary");
    return primary.ends_with("\nDelta Echo Foxtrot") && primary.size() > 20;
  })) << kiv.selection("primary");
}

TEST_P(KivEditorKeys, ASelectionIsPastedByAMiddlePressAsPrimary) {
  KivSession kiv(GetParam(), "Alpha Bravo Charlie\nDelta Echo Foxtrot\n");
  ASSERT_EQ(kiv.error(), "");
  ASSERT_TRUE(kiv.open_note());
  // A double press selects "Bravo"; Kiv now owns PRIMARY with it.
  ASSERT_TRUE(kiv.click(kTextLeft + 60, kFirstLineY, 2));
  EXPECT_TRUE(kiv.selection_becomes("primary", "Bravo")) << kiv.selection("primary");
  // A middle press at the end of the second line pastes it there, as in
  // every X program.
  ASSERT_TRUE(kiv.tool({"sleep", "0.6"}));
  ASSERT_TRUE(kiv.tool({"mousemove", "--window", kiv.window(), std::to_string(kTextLeft + 300),
                        std::to_string(kFirstLineY + kLineHeight), "click", "2"}));
  EXPECT_TRUE(kiv.body_becomes("Alpha Bravo Charlie\nDelta Echo FoxtrotBravo\n")) << kiv.body();
}

INSTANTIATE_TEST_SUITE_P(Managers, KivEditorKeys, testing::Bool(), manager_name);

}  // namespace
