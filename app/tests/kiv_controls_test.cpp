// The detail pane's toolbar on the running program on a private Xvfb, with
// and without a window manager: each icon-only button explains itself in a
// help bubble after the pointer rests on it, and points with the hand.

#include <gmock/gmock.h>

#include "kiv_session.h"

namespace {

using namespace kiv::screen_test;

using KivControls = ScreenTest;

struct IconButton {
  const char* name;
  int x;  // its centre on the toolbar's row
};

constexpr int kToolbarY = 26;
constexpr IconButton kIconButtons[] = {
    {"done", 380}, {"pin", 404}, {"archive", 428}, {"copy", 467}, {"reminder", 568},
};

TEST_P(KivControls, IconButtonsShowHelpAfterARestAndTheHand) {
  KivSession kiv(GetParam(), "Alpha Bravo Charlie\n");
  ASSERT_EQ(kiv.error(), "");
  ASSERT_TRUE(kiv.open_note());
  for (const IconButton& button : kIconButtons) {
    SCOPED_TRACE(button.name);
    // Away from the toolbar until no bubble is left below it.
    ASSERT_TRUE(kiv.move(600, 300));
    const Area below{button.x - 80, kToolbarY + 12, button.x + 80, kToolbarY + 60};
    std::optional<WindowPixels> quiet;
    ASSERT_TRUE(eventually([&] {
      auto first = kiv.shown();
      std::this_thread::sleep_for(std::chrono::milliseconds(600));
      auto second = kiv.shown();
      if (!first || !second || difference(*first, *second, below)) return false;
      quiet = std::move(second);
      return true;
    }));
    ASSERT_TRUE(kiv.move(button.x, kToolbarY));
    EXPECT_TRUE(eventually([&] {
      const std::string name = kiv.cursor_name();
      return name == "pointer" || name == "hand2";
    })) << kiv.cursor_name();
    // The bubble: a patch below the button larger than any hover tint.
    std::optional<Area> bubble;
    EXPECT_TRUE(eventually([&] {
      auto now = kiv.shown();
      bubble = now ? difference(*quiet, *now, below) : std::nullopt;
      return bubble && bubble->right - bubble->left >= 20 && bubble->bottom - bubble->top >= 12;
    }));
    if (std::string(button.name) == "pin")
      kiv.save(std::string("kiv_hover_help_") + manager_name({GetParam(), 0}) + ".png");
  }
}

bool is_hand(const std::string& name) {
  return name == "pointer" || name == "hand2";
}
bool is_ibeam(const std::string& name) {
  return name == "text" || name == "xterm";
}

// A link in the note's text points with the hand, the rest of the text
// shows the I-beam.
TEST_P(KivControls, ALinkInTheEditorShowsTheHandAndTheRestTheIBeam) {
  KivSession kiv(GetParam(), "See https://example.com/page here\nplain line\n");
  ASSERT_EQ(kiv.error(), "");
  ASSERT_TRUE(kiv.open_note());
  // The I-beam first, so that the hand below is the link's, not the one
  // the list's row showed.
  ASSERT_TRUE(kiv.move(kTextLeft + 6, kFirstLineY));  // "See"
  EXPECT_TRUE(eventually([&] { return is_ibeam(kiv.cursor_name()); })) << kiv.cursor_name();
  const int link_x = kTextLeft + 90;  // inside the URL
  ASSERT_TRUE(kiv.move(link_x, kFirstLineY));
  EXPECT_TRUE(eventually([&] { return is_hand(kiv.cursor_name()); })) << kiv.cursor_name();
  ASSERT_TRUE(kiv.move(kTextLeft + 30, kFirstLineY + 21));  // the plain line
  EXPECT_TRUE(eventually([&] { return is_ibeam(kiv.cursor_name()); })) << kiv.cursor_name();
  // A URL typed at the start of that line, under the still pointer: the
  // cursor follows the new text once it shows.
  ASSERT_TRUE(kiv.click(kTextLeft + 200, kFirstLineY + 21));
  ASSERT_TRUE(kiv.move(kTextLeft + 30, kFirstLineY + 21));
  ASSERT_TRUE(kiv.key("Home"));
  ASSERT_TRUE(kiv.tool({"type", "https://kiv.example/x "}));
  ASSERT_TRUE(
      kiv.body_becomes("See https://example.com/page here\nhttps://kiv.example/x plain line\n"))
      << kiv.body();
  EXPECT_TRUE(eventually([&] { return is_hand(kiv.cursor_name()); })) << kiv.cursor_name();
}

INSTANTIATE_TEST_SUITE_P(Managers, KivControls, testing::Bool(), manager_name);

}  // namespace
