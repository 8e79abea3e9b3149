// The note editor under the mouse, on the running program on a private Xvfb,
// with and without a window manager: drags, double and triple presses select
// and typing replaces the selection.

#include <gmock/gmock.h>

#include "kiv_session.h"

namespace {

using namespace kiv::screen_test;

using KivEditorPointer = ScreenTest;

TEST_P(KivEditorPointer, DragAcrossThreeWordsCopiesExactlyThem) {
  KivSession kiv(GetParam(), "Alpha Bravo Charlie\nDelta Echo Foxtrot\n");
  ASSERT_EQ(kiv.error(), "");
  ASSERT_TRUE(kiv.open_note());
  // From just before the first letter to well past the end of the line:
  // the drag selects the whole first line, three words and no more.
  ASSERT_TRUE(kiv.move(kTextLeft - 2, kFirstLineY));
  ASSERT_TRUE(kiv.tool({"mousedown", "1"}));
  for (int x = kTextLeft + 20; x <= kTextLeft + 300; x += 40) ASSERT_TRUE(kiv.move(x, kFirstLineY));
  ASSERT_TRUE(kiv.tool({"mouseup", "1"}));
  ASSERT_TRUE(kiv.tool({"sleep", "0.3", "key", "ctrl+c"}));
  EXPECT_TRUE(eventually([&] {
    auto copied = run_x11_tool(kiv.display(), "xclip", {"-o", "-selection", "clipboard"});
    return copied && *copied == "Alpha Bravo Charlie";
  })) << run_x11_tool(kiv.display(), "xclip", {"-o", "-selection", "clipboard"}).value_or("?");
  // The selection is shown: the whole line highlighted, not a caret.
  const auto highlighted = kiv.shows_highlight(kFirstLineY, kTextLeft + 2, kTextLeft + 126);
  EXPECT_TRUE(highlighted);
  // In the accent's warm tint, not a grey: most of a row through the
  // highlight above the letters leans to red.
  if (highlighted) {
    const int y = kFirstLineY - 8;
    int warm = 0;
    for (int x = kTextLeft + 2; x < kTextLeft + 126; ++x) {
      const uint8_t* p = &highlighted->rgba[(size_t(y) * highlighted->width + size_t(x)) * 4];
      if (p[0] > p[2] + 15) ++warm;
    }
    EXPECT_GT(warm * 10, 124 * 8) << warm;
  }
  if (highlighted)
    write_png(std::string("kiv_drag_select_") + manager_name({GetParam(), 0}) + ".png",
              *highlighted);
  // Typing replaces the selection.
  ASSERT_TRUE(kiv.tool({"type", "Zulu"}));
  EXPECT_TRUE(kiv.body_becomes("Zulu\nDelta Echo Foxtrot\n")) << kiv.body();
}

TEST_P(KivEditorPointer, DoublePressSelectsAWordAndTriplePressALine) {
  KivSession kiv(GetParam(), "Bare words here\nSecond line of text\n");
  ASSERT_EQ(kiv.error(), "");
  ASSERT_TRUE(kiv.open_note());
  // Inside "Bare": the double press takes the word, so typing replaces it
  // whole instead of landing inside it.
  ASSERT_TRUE(kiv.click(kTextLeft + 12, kFirstLineY, 2));
  ASSERT_TRUE(kiv.tool({"sleep", "0.3", "type", "Q"}));
  EXPECT_TRUE(kiv.body_becomes("Q words here\nSecond line of text\n")) << kiv.body();
  // Three presses on the second line take the line, without its break.
  ASSERT_TRUE(kiv.tool({"sleep", "0.6"}));
  ASSERT_TRUE(kiv.click(kTextLeft + 40, kFirstLineY + 21, 3));
  ASSERT_TRUE(kiv.tool({"sleep", "0.3", "type", "Z"}));
  EXPECT_TRUE(kiv.body_becomes("Q words here\nZ\n")) << kiv.body();
}

INSTANTIATE_TEST_SUITE_P(Managers, KivEditorPointer, testing::Bool(), manager_name);

}  // namespace
