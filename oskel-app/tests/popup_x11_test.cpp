// A context menu in a real window on a private Xvfb, driven by xdotool: a
// secondary press opens it in a window of its own; a click, the keyboard, a
// submenu, Escape and a press outside answer it through the request's
// callback.

#include <gtest/gtest.h>

#include <mutex>
#include <sstream>

#include "oskel-app/popup_host.h"
#include "window_test_support.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"
#include "x11_window_test.h"

namespace oskel {
namespace {

using kiv::testkit::run_x11_tool;
using kiv::testkit::send_delete_window;
using test::eventually;

using Answers = test::LineLog;

struct MenuOwner {
  std::shared_ptr<Answers> answers;
};

PopupMenuItem action(std::string id, std::string title, bool enabled = true, bool checked = false) {
  return {PopupMenuItem::Item{std::move(id), std::move(title), std::nullopt, enabled, checked}};
}

PopupMenu edit_menu() {
  auto more = std::make_shared<PopupMenu>();
  more->items = {action("share", "Share"), action("print", "Print")};
  PopupMenu menu;
  menu.items = {action("cut", "Cut"),
                action("copy", "Copy", true, true),
                {PopupMenuItem::Separator{}},
                action("paste", "Paste", false),
                {PopupMenuItem::Submenu{"More", more}}};
  return menu;
}

Element owner_view(Cx&, const MenuOwner&, WindowAppearance) {
  const auto open = on_state<MenuOwner>([](MenuOwner& s, HandlerContext& cx, Point at) {
    PopupMenuRequest request{
        edit_menu(), std::array<float, 2>{at.x, at.y},
        [answers = s.answers](const StateAccess&, std::optional<std::string> id, WindowRequests&) {
          answers->add(id.value_or("cancel"));
        }};
    cx.requests->popup_menus.push_back(
        std::make_shared<std::optional<PopupMenuRequest>>(std::move(request)));
  });
  return Element()
      .key("area")
      .fill()
      .background(Color{0.2f, 0.25f, 0.3f, 1})
      .on(&ElementProps::on_secondary_press, open);
}

TEST(PopupRows, HighlightSkipsSeparatorsAndDisabledItemsAndWraps) {
  const PopupMenu menu = edit_menu();
  // Rows: cut, copy, separator, paste (disabled), More.
  struct Case {
    std::optional<std::size_t> from;
    int step;
    std::optional<std::size_t> next;
  };
  for (const Case& c : {Case{std::nullopt, 1, 0}, Case{std::nullopt, -1, 4}, Case{1, 1, 4},
                        Case{4, 1, 0}, Case{4, -1, 1}, Case{0, -1, 4}}) {
    EXPECT_EQ(popup_next_row(menu, c.from, c.step), c.next)
        << (c.from ? std::to_string(*c.from) : "none") << " " << c.step;
  }
  PopupMenu dead;
  dead.items = {{PopupMenuItem::Separator{}}, action("off", "Off", false)};
  EXPECT_EQ(popup_next_row(dead, std::nullopt, 1), std::nullopt);
  EXPECT_EQ(popup_next_row(PopupMenu{}, std::nullopt, -1), std::nullopt);
}

class X11Popup : public test::X11WindowTest {
 protected:
  std::string tool(const std::vector<std::string>& arguments) {
    auto output = run_x11_tool(m_server->display(), "xdotool", arguments);
    EXPECT_TRUE(output) << (output ? "" : output.error().message);
    return output ? *output : "";
  }
  bool viewable(const std::string& id) {
    return run_x11_tool(m_server->display(), "xwininfo", {"-id", id})
               .value_or("")
               .find("IsViewable") != std::string::npos;
  }
  // The shown menu window's id, once there is one.
  std::string menu_window() {
    std::string id;
    eventually([&] {
      auto found = run_x11_tool(m_server->display(), "xdotool",
                                {"search", "--onlyvisible", "--name", "^menu$"});
      if (!found || found->empty()) return false;
      id = std::to_string(std::stoul(*found));
      return true;
    });
    return id;
  }
  bool menu_gone() {
    auto found = run_x11_tool(m_server->display(), "xdotool",
                              {"search", "--onlyvisible", "--name", "^menu$"});
    return !found || found->empty();
  }
  // x, y, width, height of a window on the screen.
  std::array<int, 4> geometry(const std::string& id) {
    std::istringstream out(tool({"getwindowgeometry", "--shell", id}));
    std::array<int, 4> g{};
    for (std::string line; std::getline(out, line);) {
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string name = line.substr(0, eq);
      const int value = std::stoi(line.substr(eq + 1));
      if (name == "X") g[0] = value;
      if (name == "Y") g[1] = value;
      if (name == "WIDTH") g[2] = value;
      if (name == "HEIGHT") g[3] = value;
    }
    return g;
  }
  void drive(const std::string& owner, const std::shared_ptr<Answers>& answers);
};

TEST_F(X11Popup, SecondaryPressOpensAMenuThatClicksKeysAndEscapeAnswer) {
  auto answers = std::make_shared<Answers>();
  test::ProbeWindow probe{.key = "owner", .title = "Owner", .size = {320, 240}};
  probe.options.position = kiv::window::PhysicalPosition{100, 100};
  probe.make_frames = [answers] {
    return make_runtime_frames<MenuOwner>("Inter", MenuOwner{answers}, &owner_view);
  };
  std::jthread driver([&] {
    const std::string found = tool({"search", "--sync", "--onlyvisible", "--name", "^Owner$"});
    ASSERT_FALSE(found.empty());
    const std::string owner = std::to_string(std::stoul(found));
    drive(owner, answers);
    ASSERT_TRUE(send_delete_window(m_server->display(), static_cast<uint32_t>(std::stoul(owner))));
  });
  const auto result = run_event_loop(test::probe_setup({probe}), {});
  driver.join();
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(answers->copy(), (std::vector<std::string>{"cut", "copy", "cancel", "cancel", "print",
                                                       "cancel", "cancel"}));
}

// Runs the menu through its answers; the caller closes the owner after.
void X11Popup::drive(const std::string& owner, const std::shared_ptr<Answers>& answers) {
  ASSERT_TRUE(eventually([&] { return viewable(owner); }));
  const auto at = geometry(owner);
  const auto expect_answers = [&](std::vector<std::string> expected) {
    EXPECT_TRUE(eventually([&] { return answers->copy() == expected; }))
        << ::testing::PrintToString(answers->copy());
    EXPECT_TRUE(eventually([&] { return menu_gone(); }));
  };
  const auto open_at = [&](int x, int y) {
    tool({"mousemove", "--window", owner, std::to_string(x), std::to_string(y)});
    tool({"click", "3"});
    return menu_window();
  };

  // A click on the first row picks it; the menu opens at the press.
  std::string menu = open_at(60, 40);
  ASSERT_FALSE(menu.empty());
  const auto shown = geometry(menu);
  EXPECT_EQ(shown[0], at[0] + 60);
  EXPECT_EQ(shown[1], at[1] + 40);
  EXPECT_GT(shown[2], 40);
  EXPECT_GT(shown[3], 5 * 20);
  // The menu is drawn: its face is not the black of a fresh window.
  EXPECT_TRUE(eventually([&] {
    auto pixels =
        kiv::testkit::capture_window(m_server->display(), static_cast<uint32_t>(std::stoul(menu)));
    if (!pixels || pixels->rgba.size() < 4) return false;
    const std::size_t middle = (pixels->rgba.size() / 8) * 4;
    return pixels->rgba[middle] + pixels->rgba[middle + 1] + pixels->rgba[middle + 2] > 0;
  }));
  {
    auto root = run_x11_tool(m_server->display(), "xwininfo", {"-root"});
    ASSERT_TRUE(root);
    const auto id_at = root->find("Window id: ");
    ASSERT_NE(id_at, std::string::npos);
    const auto root_id = static_cast<uint32_t>(std::stoul(root->substr(id_at + 11), nullptr, 0));
    auto pixels = kiv::testkit::capture_window(m_server->display(), root_id);
    ASSERT_TRUE(pixels) << pixels.error().message;
    test::write_png("popup_menu.png", pixels->width, pixels->height, pixels->rgba);
  }
  tool({"mousemove", std::to_string(shown[0] + 30), std::to_string(shown[1] + 4 + 13)});
  tool({"click", "1"});
  expect_answers({"cut"});

  // The keyboard: Down twice reaches Copy, Enter picks it.
  open_at(60, 40);
  tool({"key", "Down", "Down", "Return"});
  expect_answers({"cut", "copy"});

  // Escape cancels.
  open_at(60, 40);
  tool({"key", "Escape"});
  expect_answers({"cut", "copy", "cancel"});

  // A press outside the menu, on the owner window, cancels it.
  open_at(60, 40);
  tool({"mousemove", "--window", owner, "20", "200"});
  tool({"click", "1"});
  expect_answers({"cut", "copy", "cancel", "cancel"});

  // Up from nothing reaches More, the disabled Paste is passed over on
  // the way back; Right opens the submenu and Enter picks in it.
  open_at(60, 40);
  tool({"key", "Up", "Right", "Down", "Return"});
  expect_answers({"cut", "copy", "cancel", "cancel", "print"});

  // Near the screen's corner the menu stays on screen.
  tool({"windowmove", owner, "900", "500"});
  EXPECT_TRUE(eventually([&] { return geometry(owner)[0] == 900; }));
  menu = open_at(300, 220);
  ASSERT_FALSE(menu.empty());
  const auto kept = geometry(menu);
  EXPECT_LE(kept[0] + kept[2], 1280);
  EXPECT_LE(kept[1] + kept[3], 800);
  tool({"key", "Escape"});
  expect_answers({"cut", "copy", "cancel", "cancel", "print", "cancel"});

  // A menu left open when its window closes is cancelled (checked by the
  // caller once the loop has ended).
  EXPECT_FALSE(open_at(40, 40).empty());
}

}  // namespace
}  // namespace oskel
