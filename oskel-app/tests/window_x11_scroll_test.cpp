// A real window on a private Xvfb scrolled by the wheel: xdotool's buttons 5
// and 4 turn the wheel over a list, and the window shows the rows the
// offset brings into view.

#include <gtest/gtest.h>

#include "window_test_support.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace oskel {
namespace {

using kiv::testkit::capture_window;
using kiv::testkit::run_x11_tool;
using kiv::testkit::send_delete_window;
using kiv::testkit::XvfbServer;
using test::eventually;
using test::ProbeWindow;

struct Rows {};

// Rows of 40 pt filling the window, coloured by index in a cycle of five.
const Color kRowColors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}};

Element rows_view(Cx&, const Rows&, WindowAppearance) {
  Element list = Element().key("list").fill().column().scroll();
  for (int i = 0; i < 50; ++i) {
    list = std::move(list).child(Element()
                                     .key("row" + std::to_string(i))
                                     .height(40)
                                     .fill_width()
                                     .background(kRowColors[i % 5]));
  }
  return Element().key("root").fill().child(std::move(list));
}

// The colour index of the row at window pixel (10, y), or -1.
int row_color_at(const std::string& display, uint32_t id, uint32_t y) {
  auto captured = capture_window(display, id);
  if (!captured || y >= captured->height) return -1;
  const uint8_t* p = &captured->rgba[(size_t{y} * captured->width + 10) * 4];
  for (int i = 0; i < 5; ++i) {
    const Color& c = kRowColors[i];
    if ((p[0] > 128) == (c.r > 0.5f) && (p[1] > 128) == (c.g > 0.5f) &&
        (p[2] > 128) == (c.b > 0.5f)) {
      return i;
    }
  }
  return -1;
}

TEST(X11Scroll, WheelButtonsScrollTheListUnderThePointer) {
  test::use_software_gpu();
  auto server = XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  unsetenv("WAYLAND_DISPLAY");
  const std::string display = server->display();
  const auto tool = [&](std::vector<std::string> arguments) {
    auto out = run_x11_tool(display, "xdotool", arguments);
    EXPECT_TRUE(out) << (out ? "" : out.error().message);
    return out ? *out : std::string();
  };

  ProbeWindow probe{.key = "rows", .title = "Rows", .size = {200, 200}};
  probe.make_frames = [] { return make_runtime_frames<Rows>("Inter", Rows{}, &rows_view); };
  std::jthread driver([&] {
    const std::string found = tool({"search", "--sync", "--onlyvisible", "--name", "^Rows$"});
    const auto id = static_cast<uint32_t>(std::stoul(found.empty() ? "0" : found));
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(eventually([&] { return row_color_at(display, id, 20) == 0; }));
    tool({"mousemove", "--window", std::to_string(id), "50", "50"});
    // Three notches down: 120 pt, so row 3 sits at the top.
    tool({"click", "--repeat", "3", "--delay", "30", "5"});
    EXPECT_TRUE(eventually([&] { return row_color_at(display, id, 20) == 3; }));
    if (auto shot = capture_window(display, id)) {
      test::write_png("x11_scrolled_list.png", shot->width, shot->height, shot->rgba);
    }
    // One notch back up: row 2.
    tool({"click", "4"});
    EXPECT_TRUE(eventually([&] { return row_color_at(display, id, 20) == 2; }));
    ASSERT_TRUE(send_delete_window(display, id));
  });
  EXPECT_EQ(run_event_loop(test::probe_setup({probe}), {}), std::nullopt);
}

}  // namespace
}  // namespace oskel
