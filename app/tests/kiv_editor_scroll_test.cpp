// A long note in the editor of the running program, on a private Xvfb, with
// and without a window manager, in Live and in Source mode: the wheel, Page
// Down, Ctrl+End and typing at the end all bring the end of the note into
// view, so the caret never goes off-screen.

#include <gmock/gmock.h>

#include <sstream>

#include "kiv_session.h"

namespace {

using namespace kiv::screen_test;

// A row of full blocks marks a place in a long text: no run of ordinary
// text draws a bright bar this long. Whether the window's rectangle
// (x0, y0)-(x1, y1) shows one: at least 6 rows with a bright run of 120
// pixels.
bool shows_block_bar(const WindowPixels& shown, std::array<uint32_t, 4> box) {
  int rows = 0;
  for (uint32_t y = box[1]; y < std::min(box[3], shown.height); ++y) {
    uint32_t run = 0, longest = 0;
    for (uint32_t x = box[0]; x < std::min(box[2], shown.width); ++x) {
      const size_t i = (size_t{y} * shown.width + x) * 4;
      const bool bright = shown.rgba[i] > 140 && shown.rgba[i + 1] > 140 && shown.rgba[i + 2] > 140;
      run = bright ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    if (longest >= 120) ++rows;
  }
  return rows >= 6;
}

const std::string kBar = [] {
  std::string bar;
  for (int i = 0; i < 24; ++i) bar += "\u2588";
  return bar;
}();

// About 2,000 words in paragraphs of 50, ending in a bar of blocks.
std::string long_note() {
  static constexpr const char* kWords[] = {"river",  "stone",  "lamp",   "orchard", "kettle",
                                           "window", "harbor", "meadow", "paper",   "violin"};
  std::string text;
  for (int word = 0; word < 2000; ++word) {
    text += kWords[(word * 7) % 10];
    text += (word % 50 == 49) ? "\n\n" : " ";
  }
  return text + kBar + "\n";
}

// The editor's viewport in the widened main window, below the toolbar and
// above the status line.
constexpr std::array<uint32_t, 4> kEditorArea{362, 84, 755, 560};

struct ScrollCase {
  bool window_manager;
  bool source_mode;
};

std::string scroll_name(const testing::TestParamInfo<ScrollCase>& info) {
  return std::string(info.param.window_manager ? "Openbox" : "NoWindowManager") +
         (info.param.source_mode ? "Source" : "Live");
}

class KivEditorScroll : public testing::TestWithParam<ScrollCase> {};

TEST_P(KivEditorScroll, WheelPageDownCtrlEndAndTypingShowTheEndOfALongNote) {
  KivSession kiv(GetParam().window_manager, long_note());
  ASSERT_EQ(kiv.error(), "");
  ASSERT_TRUE(kiv.open_note());
  const std::string mode = scroll_name({GetParam(), 0});
  if (GetParam().source_mode) {
    // The mode switch at the foot of the editor.
    ASSERT_TRUE(kiv.click(709, 579));
  }
  auto end_shown = [&] {
    auto pixels = kiv.shown();
    return pixels && shows_block_bar(*pixels, kEditorArea);
  };
  // The caret goes to the text's start; the end is far below.
  ASSERT_TRUE(kiv.click(kTextLeft + 30, kFirstLineY));
  ASSERT_TRUE(kiv.key("ctrl+Home"));
  ASSERT_TRUE(eventually([&] { return !end_shown(); }));

  // The wheel scrolls the editor down to its end.
  ASSERT_TRUE(kiv.move(kTextLeft + 100, 300));
  ASSERT_TRUE(kiv.tool({"click", "--repeat", "250", "--delay", "8", "5"}));
  EXPECT_TRUE(eventually(end_shown));
  kiv.save("kiv_scroll_wheel_" + mode + ".png");

  // Ctrl+Home brings the start back, Page Down pages to the end.
  ASSERT_TRUE(kiv.key("ctrl+Home"));
  EXPECT_TRUE(eventually([&] { return !end_shown(); }));
  for (int page = 0; page < 40 && !end_shown(); ++page) ASSERT_TRUE(kiv.key("Next"));
  EXPECT_TRUE(eventually(end_shown));
  kiv.save("kiv_scroll_page_down_" + mode + ".png");

  // Ctrl+End goes there at once.
  ASSERT_TRUE(kiv.key("ctrl+Home"));
  EXPECT_TRUE(eventually([&] { return !end_shown(); }));
  ASSERT_TRUE(kiv.key("ctrl+End"));
  EXPECT_TRUE(eventually(end_shown));
  kiv.save("kiv_scroll_ctrl_end_" + mode + ".png");

  // Typing at the end: thirty new lines push the old end out above, and
  // the bar pasted after them shows where the caret went.
  ASSERT_TRUE(kiv.key("ctrl+End"));
  for (int line = 0; line < 30; ++line) ASSERT_TRUE(kiv.key("Return"));
  auto pasted = run_x11_tool(kiv.display(), "sh",
                             {"-c", "printf '%s' '" + kBar + "' | xclip -selection clipboard"});
  ASSERT_TRUE(pasted) << pasted.error().message;
  ASSERT_TRUE(kiv.tool({"sleep", "0.3", "key", "ctrl+v"}));
  auto pasted_at_end = [&] {
    std::string body = kiv.body();
    while (!body.empty() && body.back() == '\n') body.pop_back();
    return body.ends_with("\n\n\n\n" + kBar) && body.find(kBar) < body.size() - kBar.size();
  };
  EXPECT_TRUE(eventually(pasted_at_end)) << kiv.body().substr(kiv.body().size() - 120);
  EXPECT_TRUE(eventually(end_shown));
  kiv.save("kiv_scroll_typing_" + mode + ".png");
}

INSTANTIATE_TEST_SUITE_P(Modes, KivEditorScroll,
                         testing::Values(ScrollCase{false, false}, ScrollCase{false, true},
                                         ScrollCase{true, false}, ScrollCase{true, true}),
                         scroll_name);

// A long Markdown file opened from the command line shows in the file
// window, whose editor column scrolls the same way.
TEST(KivFileWindowScroll, CtrlEndAndTypingShowTheEndOfALongFile) {
  kiv::testkit::TempFolder docs;
  const auto file = docs.write("long.md", long_note());
  KivSession kiv(false, "Shopping\n", {file.string()});
  ASSERT_EQ(kiv.error(), "");
  // The file window is the window of the program's title 747 points wide.
  std::string window;
  ASSERT_TRUE(eventually([&] {
    auto found = kiv.tool({"search", "--onlyvisible", "--name", "^Kiv$"});
    if (!found) return false;
    std::istringstream ids(*found);
    for (std::string line; std::getline(ids, line);) {
      const auto shown = kiv.shown(static_cast<uint32_t>(std::stoul(line)));
      if (shown && shown->width == 747) window = line;
    }
    return !window.empty();
  }));
  const auto id = static_cast<uint32_t>(std::stoul(window));
  auto end_shown = [&] {
    auto pixels = kiv.shown(id);
    return pixels && shows_block_bar(*pixels, {0, 40, pixels->width, pixels->height});
  };
  ASSERT_TRUE(kiv.tool({"windowfocus", "--sync", window}));
  ASSERT_TRUE(kiv.tool({"mousemove", "--window", window, "300", "200", "click", "1"}));
  ASSERT_TRUE(kiv.key("ctrl+Home"));
  ASSERT_TRUE(eventually([&] { return !end_shown(); }));
  ASSERT_TRUE(kiv.key("ctrl+End"));
  EXPECT_TRUE(eventually(end_shown));
  // Typing at the end keeps the caret's line in view: thirty new lines push
  // the old end up and out, and the bar pasted after them shows.
  ASSERT_TRUE(kiv.tool({"key", "--repeat", "30", "Return"}));
  EXPECT_TRUE(eventually([&] { return !end_shown(); }));
  ASSERT_TRUE(run_x11_tool(kiv.display(), "sh",
                           {"-c", "printf '%s' '" + kBar + "' | xclip -selection clipboard"}));
  ASSERT_TRUE(kiv.tool({"sleep", "0.3", "key", "ctrl+v"}));
  EXPECT_TRUE(eventually(end_shown));
  EXPECT_TRUE(eventually([&] {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str().ends_with("\n\n\n" + kBar);
  }));
  kiv.save("kiv_file_window_scroll.png", id);
  (void)kiv::testkit::send_delete_window(kiv.display(), id);
}

}  // namespace
