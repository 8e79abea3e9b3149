// The running program's windows as a window manager sees them, on a
// private Xvfb: under openbox the quick note and the reminder carry their
// window type, no decorations and the above state, and the reminder sits
// centred at the top of the screen; the windows opened from a main window
// kept on top stay above it; on a desktop without compositing, the
// main window shows its content again after another window covered it.

#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "base/child_process.h"
#include "base/run_child_process.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace {

using kiv::testkit::run_x11_tool;
using kiv::testkit::WindowPixels;
using ::testing::HasSubstr;

const std::string kKiv = std::string(KIV_BUILD_DIR) + "/app/kiv";

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

int geometry_value(const std::string& xwininfo, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(xwininfo, match, std::regex(name + ":\\s+(-?\\d+)"))) return -1;
  return std::stoi(match[1].str());
}

// kiv over an empty vault with notices on, with openbox or no manager;
// `more_settings` adds fields to its settings file.
class KivDesktop {
 public:
  explicit KivDesktop(bool window_manager, const std::string& more_settings = "") {
    kiv::testkit::use_software_gpu();
    unsetenv("WAYLAND_DISPLAY");
    auto server = kiv::testkit::XvfbServer::start("1280x800x24");
    if (!server) {
      ADD_FAILURE() << server.error().message;
      return;
    }
    m_server.emplace(std::move(*server));
    setenv("HOME", m_home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_home.path() / "config").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    // See kiv_window_test: the software driver's allocations outlive exit.
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    const auto vault = m_home.path() / "vault";
    std::filesystem::create_directories(vault);
    const auto settings =
        m_home.write("settings.json", "{\"vaultPath\":\"" + vault.string() + "\",\"notify\":true" +
                                          more_settings + "}");
    setenv("KIV_SETTINGS", settings.c_str(), 1);
    if (window_manager) {
      auto manager = kiv::ChildProcess::spawn({"/usr/bin/openbox", {"--sm-disable"}});
      if (!manager) {
        ADD_FAILURE() << manager.error().message;
        return;
      }
      m_manager.emplace(std::move(*manager));
      if (!eventually([&] {
            return tool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                   std::string::npos;
          })) {
        ADD_FAILURE() << "openbox did not start";
        return;
      }
    }
    auto kiv = kiv::ChildProcess::spawn(kiv::testkit::ending_with_this_thread({kKiv, {}}));
    if (!kiv) {
      ADD_FAILURE() << kiv.error().message;
      return;
    }
    m_kiv.emplace(std::move(*kiv));
    m_main = visible_window("Kiv");
  }

  ~KivDesktop() {
    if (m_kiv && m_main) {
      (void)kiv::testkit::send_delete_window(display(), m_main);
      (void)m_kiv->wait_for(std::chrono::seconds(30));
    }
    if (m_manager) m_manager->kill();
    unsetenv("KIV_SETTINGS");
  }

  const std::string& display() const { return m_server->display(); }
  const std::filesystem::path& home() const { return m_home.path(); }
  uint32_t main_window() const { return m_main; }

  std::string tool(const std::string& program, const std::vector<std::string>& arguments) {
    auto output = run_x11_tool(display(), program, arguments);
    return output ? *output : "";
  }
  std::string xprop(uint32_t id, const std::string& property) {
    return tool("xprop", {"-id", std::to_string(id), property});
  }
  uint32_t visible_window(const std::string& title) {
    const std::string found =
        tool("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
    return found.empty() ? 0 : static_cast<uint32_t>(std::stoul(found));
  }

 private:
  kiv::testkit::TempFolder m_home;
  std::optional<kiv::testkit::XvfbServer> m_server;
  std::optional<kiv::ChildProcess> m_manager;
  std::optional<kiv::ChildProcess> m_kiv;
  uint32_t m_main = 0;
};

// What openbox reads of a floating panel, and that it drew no frame.
void expect_floating_panel(KivDesktop& desktop, uint32_t id, const std::string& type) {
  EXPECT_THAT(desktop.xprop(id, "_NET_WM_WINDOW_TYPE"), HasSubstr(type));
  EXPECT_THAT(desktop.xprop(id, "_MOTIF_WM_HINTS"), HasSubstr("0x2, 0x0, 0x0, 0x0, 0x0"));
  EXPECT_THAT(desktop.xprop(id, "_NET_WM_STATE"), HasSubstr("_NET_WM_STATE_ABOVE"));
  EXPECT_TRUE(eventually([&] {
    return desktop.xprop(id, "_NET_FRAME_EXTENTS").find("= 0, 0, 0, 0") != std::string::npos;
  })) << desktop.xprop(id, "_NET_FRAME_EXTENTS");
}

TEST(KivWindowHints, TheQuickNoteAndTheReminderFloatWithoutTitleBarsWhereTheyBelong) {
  KivDesktop desktop(true);
  ASSERT_NE(desktop.main_window(), 0u);
  // The main window is an ordinary one that openbox decorates.
  EXPECT_THAT(desktop.xprop(desktop.main_window(), "_NET_WM_WINDOW_TYPE"),
              HasSubstr("= _NET_WM_WINDOW_TYPE_NORMAL"));

  const auto second = kiv::run_child_process(
      {.program = kKiv, .arguments = {"--note"}, .time_limit = std::chrono::seconds(60)});
  ASSERT_TRUE(second.status.exited && second.status.code == 0) << second.stderr_bytes;
  const uint32_t note = desktop.visible_window("Quick Note");
  ASSERT_NE(note, 0u);
  expect_floating_panel(desktop, note, "_NET_WM_WINDOW_TYPE_UTILITY");

  // A saved quick note is announced by the reminder panel.
  desktop.tool("xdotool", {"windowfocus", "--sync", std::to_string(note)});
  desktop.tool("xdotool", {"type", "--delay", "20", "Water the plants"});
  desktop.tool("xdotool", {"key", "Return"});
  const uint32_t reminder = desktop.visible_window("Reminder");
  ASSERT_NE(reminder, 0u);
  expect_floating_panel(desktop, reminder, "_NET_WM_WINDOW_TYPE_NOTIFICATION");
  std::string geometry;
  EXPECT_TRUE(eventually([&] {
    geometry = desktop.tool("xwininfo", {"-id", std::to_string(reminder)});
    const int width = geometry_value(geometry, "Width");
    const int x = geometry_value(geometry, "Absolute upper-left X");
    // Centred for the size it was shown at; its content may trim it a
    // little afterwards, which keeps its place.
    return width > 0 && std::abs(x - (1280 - width) / 2) <= 3 &&
           geometry_value(geometry, "Absolute upper-left Y") == 0;
  })) << geometry;
}

// The managed windows from bottom to top, as openbox stacks them.
std::vector<uint32_t> stacking(KivDesktop& desktop) {
  const std::string listed = desktop.tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
  std::vector<uint32_t> ids;
  const std::regex id("0x[0-9a-f]+");
  for (auto it = std::sregex_iterator(listed.begin(), listed.end(), id);
       it != std::sregex_iterator(); ++it)
    ids.push_back(static_cast<uint32_t>(std::stoul(it->str(), nullptr, 16)));
  return ids;
}

// After the main window was activated, `window` is still above it.
::testing::AssertionResult above_main_after_activating_it(KivDesktop& desktop, uint32_t window) {
  desktop.tool("xdotool", {"windowactivate", "--sync", std::to_string(desktop.main_window())});
  std::vector<uint32_t> order;
  const bool above = eventually([&] {
    order = stacking(desktop);
    const auto main = std::ranges::find(order, desktop.main_window());
    const auto other = std::ranges::find(order, window);
    return main != order.end() && other != order.end() && other > main;
  });
  if (above) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << desktop.tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
}

uint32_t visible_window_besides(KivDesktop& desktop, const std::string& title, uint32_t known) {
  uint32_t found = 0;
  eventually([&] {
    const std::string ids =
        desktop.tool("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
    std::istringstream lines(ids);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && std::stoul(line) != known)
        found = static_cast<uint32_t>(std::stoul(line));
    return found != 0;
  });
  return found;
}

// A main window kept above other windows never covers the windows opened
// from it: a file, and a region of the screen to annotate.
TEST(KivWindowHints, WindowsOpenedFromAnAlwaysOnTopMainWindowStayAboveIt) {
  KivDesktop desktop(true, R"(,"alwaysOnTop":true,"onboardedBuild":"1")");
  const uint32_t main = desktop.main_window();
  ASSERT_NE(main, 0u);
  EXPECT_TRUE(eventually([&] {
    return desktop.xprop(main, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
  }));

  const auto file = desktop.home() / "loose.md";
  std::ofstream(file) << "# A file beside the vault\n";
  const auto opened = kiv::run_child_process(
      {.program = kKiv, .arguments = {file.string()}, .time_limit = std::chrono::seconds(60)});
  ASSERT_TRUE(opened.status.exited && opened.status.code == 0) << opened.stderr_bytes;
  const uint32_t file_window = visible_window_besides(desktop, "Kiv", main);
  ASSERT_NE(file_window, 0u);
  char main_hex[16];
  std::snprintf(main_hex, sizeof main_hex, "0x%x", main);
  EXPECT_THAT(desktop.xprop(file_window, "WM_TRANSIENT_FOR"), HasSubstr(main_hex));
  EXPECT_TRUE(above_main_after_activating_it(desktop, file_window));

  const auto annotate = kiv::run_child_process(
      {.program = kKiv, .arguments = {"--annotate"}, .time_limit = std::chrono::seconds(60)});
  ASSERT_TRUE(annotate.status.exited && annotate.status.code == 0) << annotate.stderr_bytes;
  // The screenshot covers the screen; a rectangle dragged over it is the
  // picture.
  ASSERT_TRUE(eventually([&] {
    const std::string ids = desktop.tool("xdotool", {"search", "--onlyvisible", "--name", "^Kiv$"});
    return std::ranges::count(ids, '\n') == 3;
  }));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  desktop.tool("xdotool", {"mousemove", "300", "200", "mousedown", "1"});
  for (int x = 400; x <= 700; x += 100)
    desktop.tool("xdotool",
                 {"mousemove", std::to_string(x), std::to_string(200 + (x - 300) * 3 / 4)});
  desktop.tool("xdotool", {"mouseup", "1"});
  const uint32_t annotate_window = desktop.visible_window("Annotate");
  ASSERT_NE(annotate_window, 0u);
  EXPECT_TRUE(above_main_after_activating_it(desktop, annotate_window));
}

// How many pixels of `area` (left, top, right, bottom) differ.
std::size_t differing(const WindowPixels& a, const WindowPixels& b, std::array<int, 4> area) {
  if (a.width != b.width || a.height != b.height) return SIZE_MAX;
  std::size_t count = 0;
  for (int y = area[1]; y < area[3]; ++y) {
    for (int x = area[0]; x < area[2]; ++x) {
      const std::size_t at = (std::size_t(y) * a.width + std::size_t(x)) * 4;
      if (!std::equal(&a.rgba[at], &a.rgba[at + 3], &b.rgba[at])) ++count;
    }
  }
  return count;
}

// How many pixels of `area` have the colour `rgb`.
std::size_t pixels_of(const WindowPixels& a, std::array<int, 4> area, std::array<uint8_t, 3> rgb) {
  std::size_t count = 0;
  for (int y = area[1]; y < area[3]; ++y) {
    for (int x = area[0]; x < area[2]; ++x) {
      const std::size_t at = (std::size_t(y) * a.width + std::size_t(x)) * 4;
      if (std::equal(rgb.begin(), rgb.end(), &a.rgba[at])) ++count;
    }
  }
  return count;
}

// What the screen shows: the root window's pixels. A covered window's own
// image says nothing of what a person sees there.
uint32_t root_window(KivDesktop& desktop) {
  std::smatch match;
  const std::string root = desktop.tool("xwininfo", {"-root"});
  if (!std::regex_search(root, match, std::regex("Window id: (0x[0-9a-f]+)"))) return 0;
  return static_cast<uint32_t>(std::stoul(match[1].str(), nullptr, 16));
}

TEST(KivWindowHints, TheMainWindowShowsItsContentAgainAfterAnotherWindowCoveredIt) {
  KivDesktop desktop(false);
  const uint32_t id = desktop.main_window();
  ASSERT_NE(id, 0u);
  const uint32_t root = root_window(desktop);
  ASSERT_NE(root, 0u);
  std::string geometry;
  ASSERT_TRUE(eventually([&] {
    geometry = desktop.tool("xwininfo", {"-id", std::to_string(id)});
    return geometry_value(geometry, "Absolute upper-left X") >= 0;
  }));
  const int left = geometry_value(geometry, "Absolute upper-left X");
  const int top = geometry_value(geometry, "Absolute upper-left Y");
  // The list's rows, away from the search field's caret, on the screen.
  const std::array<int, 4> area{left + 20, top + 160, left + 300, top + 320};
  const auto screen = [&] { return kiv::testkit::capture_window(desktop.display(), root); };
  // Settled: the window has drawn its content (the software driver can take
  // a second over its first frame, and until then the area is one colour)
  // and two captures half a second apart agree.
  std::optional<WindowPixels> before;
  ASSERT_TRUE(eventually([&] {
    auto now = screen();
    if (!now) return false;
    const std::size_t corner = (std::size_t(area[1]) * now->width + std::size_t(area[0])) * 4;
    const std::array<uint8_t, 3> first{now->rgba[corner], now->rgba[corner + 1],
                                       now->rgba[corner + 2]};
    const bool drawn = pixels_of(*now, area, first) <
                       std::size_t(area[2] - area[0]) * std::size_t(area[3] - area[1]);
    const bool settled = drawn && before && differing(*before, *now, area) == 0 &&
                         desktop.tool("xwininfo", {"-id", std::to_string(id)}) == geometry;
    before = std::move(*now);
    if (!settled) std::this_thread::sleep_for(std::chrono::milliseconds(450));
    return settled;
  }));
  auto cover = kiv::ChildProcess::spawn(
      {"/usr/bin/env",
       {"DISPLAY=" + desktop.display(), "xmessage", "-geometry",
        "280x160+" + std::to_string(area[0]) + "+" + std::to_string(area[1]), "-bg", "magenta",
        "a window over kiv"}});
  ASSERT_TRUE(cover) << cover.error().message;
  ASSERT_TRUE(eventually([&] {
    auto now = screen();
    return now && pixels_of(*now, area, {255, 0, 255}) > 1000;
  })) << "the cover never showed";
  cover->kill();
  std::size_t left_over = 0;
  EXPECT_TRUE(eventually([&] {
    auto now = screen();
    left_over = now ? differing(*before, *now, area) : SIZE_MAX;
    return left_over == 0;
  })) << left_over
      << " pixels still differ";
}

}  // namespace
