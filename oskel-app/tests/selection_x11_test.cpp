// Selecting text with a real pointer and copying it with a real keyboard
// (xdotool through XTEST on a private Xvfb): another program reads the
// selected text from the desktop clipboard.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "window_test_support.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"
#include "x11_window_test.h"

namespace oskel {
namespace {

using kiv::testkit::run_x11_tool;
using kiv::testkit::send_delete_window;

struct Page {};

std::unique_ptr<WindowFrames> page_frames() {
  auto view = [](Cx&, const Page&, WindowAppearance) {
    auto line = [](std::string_view key, std::string_view text) {
      return text_element(text).key(key).selectable().height(30);
    };
    return Element()
        .key("root")
        .fill()
        .column()
        .selection_root()
        .child(line("first", "hello world"))
        .child(line("second", "second line"));
  };
  return make_runtime_frames<Page>("Inter", Page{}, view);
}

// One selectable text of its own, with no selection root around it, in a
// padded card as a page shows sample text to try things on.
std::unique_ptr<WindowFrames> sample_frames() {
  auto view = [](Cx&, const Page&, WindowAppearance) {
    return Element().key("root").fill().column().padding(20).child(
        Element().key("sample").padding(12).child(text_element("Select these words, then copy them")
                                                      .wrap()
                                                      .selectable()
                                                      .cursor(CursorKind::Text)));
  };
  return make_runtime_frames<Page>("Inter", Page{}, view);
}

// `count` rows of which only those near the viewport are realised.
std::unique_ptr<WindowFrames> list_frames(size_t count = 1000) {
  auto view = [count](Cx&, const Page&, WindowAppearance) {
    VirtualRowSource rows;
    rows.count = count;
    rows.key = [](size_t i) { return "r" + std::to_string(i); };
    rows.build = [](size_t i) {
      return text_element("Row " + std::to_string(i)).key("name").selectable().height(30);
    };
    rows.version = 1;
    return Element().key("root").fill().column().selection_root().child(
        Element().key("view").fill().column().scroll().child(
            Element()
                .key("list")
                .column()
                .fill_width()
                .growth(GrowthSpec{})
                .virtual_rows(30, std::move(rows))));
  };
  return make_runtime_frames<Page>("Inter", Page{}, view);
}

class SelectionCopy : public test::X11WindowTest {
 protected:
  void tool(const std::vector<std::string>& arguments) {
    auto output = run_x11_tool(m_server->display(), "xdotool", arguments);
    EXPECT_TRUE(output) << (output ? "" : output.error().message);
  }
  std::string clipboard_text() {
    auto out = run_x11_tool(m_server->display(), "xclip", {"-o", "-selection", "clipboard"});
    return out ? *out : "";
  }
};

TEST_F(SelectionCopy, ADragAndControlCPutTheTextOnTheClipboard) {
  test::ProbeWindow probe{.key = "page", .title = "Page", .size = {320, 120}};
  probe.make_frames = [] { return page_frames(); };
  std::string copied;
  std::jthread driver([&] {
    auto found = run_x11_tool(m_server->display(), "xdotool",
                              {"search", "--sync", "--onlyvisible", "--name", "^Page$"});
    ASSERT_TRUE(found);
    const std::string id = std::to_string(std::stoul(*found));
    tool({"windowfocus", "--sync", id});
    // From the start of the first line to past the end of the second.
    tool({"mousemove", "--window", id,          "1",        "15", "mousedown", "1",
          "sleep",     "0.1",      "mousemove", "--window", id,   "120",       "30",
          "sleep",     "0.1",      "mousemove", "--window", id,   "300",       "45",
          "sleep",     "0.1",      "mouseup",   "1"});
    tool({"key", "--delay", "20", "ctrl+c"});
    test::eventually([&] { return clipboard_text() == "hello world\nsecond line"; });
    copied = clipboard_text();
    EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(id))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
  driver.join();
  EXPECT_EQ(copied, "hello world\nsecond line");
}

// Pixels of `area` ({x0, y0, x1, y1}) that differ between two looks.
size_t changed_pixels(const kiv::testkit::WindowPixels& a, const kiv::testkit::WindowPixels& b,
                      std::array<uint32_t, 4> area) {
  size_t changed = 0;
  for (uint32_t y = area[1]; y < area[3] && y < a.height && y < b.height; ++y)
    for (uint32_t x = area[0]; x < area[2] && x < a.width && x < b.width; ++x) {
      const size_t i = (size_t(y) * a.width + x) * 4, j = (size_t(y) * b.width + x) * 4;
      if (std::abs(int(a.rgba[i]) - int(b.rgba[j])) +
              std::abs(int(a.rgba[i + 1]) - int(b.rgba[j + 1])) +
              std::abs(int(a.rgba[i + 2]) - int(b.rgba[j + 2])) >
          24)
        ++changed;
    }
  return changed;
}

TEST_F(SelectionCopy, ADragOverTextOfItsOwnSelectsWhatItCrosses) {
  test::ProbeWindow probe{.key = "sample", .title = "Sample", .size = {420, 120}};
  probe.make_frames = [] { return sample_frames(); };
  std::string copied;
  size_t highlighted_while_held = 0;
  std::jthread driver([&] {
    auto found = run_x11_tool(m_server->display(), "xdotool",
                              {"search", "--sync", "--onlyvisible", "--name", "^Sample$"});
    ASSERT_TRUE(found);
    const std::string id = std::to_string(std::stoul(*found));
    const auto window = static_cast<uint32_t>(std::stoul(id));
    tool({"windowfocus", "--sync", id});
    tool({"sleep", "0.3"});
    const auto before = kiv::testkit::capture_window(m_server->display(), window);
    ASSERT_TRUE(before);
    // From the first letter to past the end of the line, in steps; the
    // highlight follows the pointer while the button is still down.
    tool({"mousemove", "--window",  id,         "33",  "42",    "mousedown", "1",     "sleep",
          "0.1",       "mousemove", "--window", id,    "90",    "42",        "sleep", "0.1",
          "mousemove", "--window",  id,         "200", "42",    "sleep",     "0.1",   "mousemove",
          "--window",  id,          "410",      "42",  "sleep", "0.4"});
    const auto held = kiv::testkit::capture_window(m_server->display(), window);
    ASSERT_TRUE(held);
    // The words beyond the first move: highlighted only if the window drew
    // the selection again as it grew.
    highlighted_while_held = changed_pixels(*before, *held, {120, 32, 220, 52});
    tool({"mouseup", "1"});
    tool({"key", "--delay", "20", "ctrl+c"});
    test::eventually([&] { return clipboard_text() == "Select these words, then copy them"; });
    copied = clipboard_text();
    EXPECT_TRUE(send_delete_window(m_server->display(), window));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
  driver.join();
  EXPECT_EQ(copied, "Select these words, then copy them");
  EXPECT_GT(highlighted_while_held, 400u);
}

TEST_F(SelectionCopy, SelectAllAndControlCCopyRowsThatWereNeverShown) {
  test::ProbeWindow probe{.key = "list", .title = "List", .size = {320, 200}};
  probe.make_frames = [] { return list_frames(); };
  std::string expected;
  for (int i = 0; i < 1000; ++i) expected += (i ? "\nRow " : "Row ") + std::to_string(i);
  std::string copied;
  std::jthread driver([&] {
    auto found = run_x11_tool(m_server->display(), "xdotool",
                              {"search", "--sync", "--onlyvisible", "--name", "^List$"});
    ASSERT_TRUE(found);
    const std::string id = std::to_string(std::stoul(*found));
    tool({"windowfocus", "--sync", id});
    // A click on the first row, then select all and copy.
    tool({"mousemove", "--window", id, "10", "15", "click", "1", "sleep", "0.2"});
    tool({"key", "--delay", "50", "ctrl+a", "ctrl+c"});
    test::eventually([&] { return clipboard_text() == expected; });
    copied = clipboard_text();
    EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(id))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
  driver.join();
  EXPECT_EQ(copied.size(), expected.size());
  EXPECT_TRUE(copied == expected);
}

// A drag that starts on a row, scrolls far down the list with the wheel
// while the button is held and ends on a row shown then copies every row
// between, the ones it scrolled past and the one it started on included,
// though the first is no longer shown.
TEST_F(SelectionCopy, ADragThroughRowsScrolledAwayCopiesEveryRowBetween) {
  test::ProbeWindow probe{.key = "list", .title = "List", .size = {320, 200}};
  probe.make_frames = [] { return list_frames(10000); };
  std::string copied;
  std::jthread driver([&] {
    auto found = run_x11_tool(m_server->display(), "xdotool",
                              {"search", "--sync", "--onlyvisible", "--name", "^List$"});
    ASSERT_TRUE(found);
    const std::string id = std::to_string(std::stoul(*found));
    tool({"windowfocus", "--sync", id});
    tool({"mousemove", "--window", id, "1", "45", "mousedown", "1", "sleep", "0.2"});
    for (int i = 0; i < 30; ++i) tool({"click", "5", "sleep", "0.03"});
    tool({"sleep", "0.4", "mousemove", "--window", id, "300", "105", "sleep", "0.3", "mouseup", "1",
          "sleep", "0.2"});
    tool({"key", "--delay", "20", "ctrl+c"});
    test::eventually([&] { return clipboard_text().starts_with("Row 1\n"); });
    copied = clipboard_text();
    EXPECT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(id))));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
  driver.join();
  // Row 1 to the row the drag ended on, each once and in order.
  std::vector<std::string> lines;
  for (size_t start = 0; start <= copied.size();) {
    const size_t end = std::min(copied.find('\n', start), copied.size());
    lines.push_back(copied.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_GT(lines.size(), 20u) << copied;
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], "Row " + std::to_string(i + 1)) << i;
}

}  // namespace
}  // namespace oskel
