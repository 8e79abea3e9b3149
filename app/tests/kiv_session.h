#pragma once
// One run of kiv on its own Xvfb, for tests that drive the program as a
// person does: xdotool moves, clicks and types, xclip reads the selections,
// and the window's pixels are read back to see what is shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/child_process.h"
#include "base/run_child_process.h"
#include "oskel-render/clipboard_snapshot.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/cursor_name.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace kiv::screen_test {

using kiv::testkit::run_x11_tool;
using kiv::testkit::WindowPixels;

inline bool eventually(const std::function<bool()>& condition, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

inline void write_png(const std::string& name, const WindowPixels& pixels) {
  auto png = oskel::encode_png({pixels.width, pixels.height, pixels.rgba});
  if (!png) return;
  std::ofstream(std::string(KIV_BUILD_DIR) + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// The body of a note file (what follows its front matter).
inline std::string note_body(const std::filesystem::path& file) {
  const std::string text = read_all(file);
  const auto end = text.find("\n---\n", 3);
  return end == std::string::npos ? text : text.substr(end + 5);
}

// A rectangle of window pixels: left, top, right, bottom (exclusive).
struct Area {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Where two captures of the same window differ, within `area`; nothing
// when they agree there.
inline std::optional<Area> difference(const WindowPixels& a, const WindowPixels& b, Area area) {
  if (a.width != b.width || a.height != b.height) return area;
  std::optional<Area> found;
  for (int y = std::max(area.top, 0); y < std::min<int>(area.bottom, int(a.height)); ++y) {
    for (int x = std::max(area.left, 0); x < std::min<int>(area.right, int(a.width)); ++x) {
      const size_t at = (size_t(y) * a.width + size_t(x)) * 4;
      if (std::equal(&a.rgba[at], &a.rgba[at + 3], &b.rgba[at])) continue;
      if (!found) found = Area{x, y, x + 1, y + 1};
      found->left = std::min(found->left, x);
      found->top = std::min(found->top, y);
      found->right = std::max(found->right, x + 1);
      found->bottom = std::max(found->bottom, y + 1);
    }
  }
  return found;
}

// Whether row `y` is highlighted over [left, right): nearly every pixel
// there differs from the background, sampled further right on the same
// row. Glyphs alone never cover a row that runs just under the line's top.
inline bool highlighted(const WindowPixels& pixels, int y, int left, int right) {
  const int background_x = right + 150;
  if (y < 0 || y >= int(pixels.height) || background_x >= int(pixels.width)) return false;
  const auto at = [&](int x) { return &pixels.rgba[(size_t(y) * pixels.width + size_t(x)) * 4]; };
  const uint8_t* background = at(background_x);
  int differing = 0;
  for (int x = left; x < right; ++x)
    if (!std::equal(at(x), at(x) + 3, background)) ++differing;
  return differing * 10 >= (right - left) * 9;
}

// What a caret looks like as the difference of a shown and a hidden frame:
// a thin upright bar near the expected spot.
inline bool caret_like(const Area& bar, int near_x, int near_y) {
  const int width = bar.right - bar.left, height = bar.bottom - bar.top;
  return width <= 4 && height >= 10 && std::abs(bar.left - near_x) <= 40 && bar.top <= near_y &&
         near_y <= bar.bottom;
}

// One run of kiv over a vault holding one note, on its own X server, with
// openbox managing its windows or with none.
class KivSession {
 public:
  // `arguments` go to the program, e.g. a playground story to open.
  KivSession(bool window_manager, const std::string& body,
             std::vector<std::string> arguments = {}) {
    kiv::testkit::use_software_gpu();
    unsetenv("WAYLAND_DISPLAY");
    auto server = kiv::testkit::XvfbServer::start("1280x800x24");
    if (!server) {
      m_error = server.error().message;
      return;
    }
    m_server.emplace(std::move(*server));
    setenv("HOME", m_home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_home.path() / "config").c_str(), 1);
    unsetenv("XDG_DATA_HOME");
    // The software driver's allocations outlive exit (see kiv_window_test).
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    if (window_manager && !start_window_manager()) return;
    m_note = m_home.write("vault/2026-12-17-abc123.md",
                          "---\nid: abc123\ncreated: \"2026-12-17T10:00:00.000Z\"\n---\n" + body);
    const auto vault = m_home.path() / "vault";
    const auto settings =
        m_home.write("settings.json", "{\"vaultPath\":\"" + vault.string() + "\"}");
    // Kept for the whole run: a second kiv (the quick note) reads it too.
    setenv("KIV_SETTINGS", settings.c_str(), 1);
    auto kiv = kiv::ChildProcess::spawn(
        kiv::testkit::ending_with_this_thread({kiv_program(), std::move(arguments)}));
    if (!kiv) {
      m_error = kiv.error().message;
      return;
    }
    m_kiv.emplace(std::move(*kiv));
    auto found = tool({"search", "--sync", "--name", "^Kiv$"});
    if (!found) {
      m_error = found.error().message;
      return;
    }
    m_window = found->substr(0, found->find('\n'));
    m_id = static_cast<uint32_t>(std::stoul(m_window));
  }

  ~KivSession() {
    if (m_kiv && m_id) {
      (void)kiv::testkit::send_delete_window(display(), m_id);
      (void)m_kiv->wait_for(std::chrono::seconds(30));
    }
    if (m_manager) (void)m_manager->kill();
    unsetenv("KIV_SETTINGS");
  }

  KivSession(const KivSession&) = delete;
  KivSession& operator=(const KivSession&) = delete;

  static std::string kiv_program() { return std::string(KIV_BUILD_DIR) + "/app/kiv"; }

  const std::string& error() const { return m_error; }
  const std::string& display() const { return m_server->display(); }
  const std::filesystem::path& note() const { return m_note; }
  const std::string& window() const { return m_window; }

  kiv::Result<std::string> tool(const std::vector<std::string>& arguments) {
    return run_x11_tool(display(), "xdotool", arguments);
  }
  kiv::Result<std::string> key(const std::string& chord) { return tool({"key", chord}); }
  kiv::Result<std::string> move(int x, int y) {
    return tool({"mousemove", "--window", m_window, std::to_string(x), std::to_string(y)});
  }
  kiv::Result<std::string> click(int x, int y, int repeat = 1) {
    return tool({"mousemove", "--window", m_window, std::to_string(x), std::to_string(y), "click",
                 "--repeat", std::to_string(repeat), "--delay", "80", "1"});
  }

  // The text of an X selection ("clipboard" or "primary"); empty when no
  // one owns it.
  std::string selection(const std::string& name) {
    return run_x11_tool(display(), "xclip", {"-o", "-selection", name}).value_or("");
  }
  bool selection_becomes(const std::string& name, const std::string& expected) {
    return eventually([&] { return selection(name) == expected; });
  }
  std::string cursor_name() { return kiv::testkit::pointer_cursor_name(display()).value_or(""); }

  std::optional<WindowPixels> shown(uint32_t window = 0) {
    auto pixels = kiv::testkit::capture_window(display(), window ? window : m_id);
    if (!pixels) return std::nullopt;
    return std::move(*pixels);
  }
  bool width_is(uint32_t width) {
    return eventually([&] {
      auto pixels = shown();
      return pixels && pixels->width == width;
    });
  }
  void save(const std::string& name, uint32_t window = 0) {
    if (auto pixels = shown(window)) write_png(name, *pixels);
  }

  // Waits until `area` of the window (or another window) shows two looks
  // in turn whose difference is `like`: a blinking caret, say. True when both
  // looks were seen; `bar` receives where they differ.
  bool alternates(Area area, const std::function<bool(const Area&)>& like, uint32_t window = 0,
                  Area* bar = nullptr) {
    std::optional<WindowPixels> first;
    return eventually([&] {
      auto now = shown(window);
      if (!now) return false;
      if (!first) {
        first = std::move(now);
        return false;
      }
      const auto changed = difference(*first, *now, area);
      if (!changed) return false;
      if (!like(*changed)) {
        first = std::move(now);  // something else moved: start over from here
        return false;
      }
      if (bar) *bar = *changed;
      return true;
    });
  }

  // Waits until the text line centred on `line_y` shows a highlight over
  // [left, right); the capture that showed it, or none.
  std::optional<WindowPixels> shows_highlight(int line_y, int left, int right) {
    std::optional<WindowPixels> seen;
    const bool found = eventually([&] {
      seen = shown();
      return seen && highlighted(*seen, line_y - 6, left, right);
    });
    if (!found) return std::nullopt;
    return seen;
  }

  // Opens the note beside the list (the window widens by the detail pane)
  // and gives the window the keyboard.
  bool open_note() {
    if (!width_is(360)) return false;
    if (!click(200, 97)) return false;
    if (!width_is(757)) return false;
    return tool({"windowfocus", "--sync", m_window}).has_value();
  }

  // A second kiv hands "--note" over; the quick note shows and takes the
  // keyboard. Its window id, or 0.
  uint32_t open_quick_note() {
    const auto second = kiv::run_child_process({.program = kiv_program(),
                                                .arguments = {"--note"},
                                                .time_limit = std::chrono::seconds(60)});
    if (!second.status.exited || second.status.code != 0) return 0;
    auto found = tool({"search", "--sync", "--onlyvisible", "--name", "^Quick Note$"});
    if (!found) return 0;
    const std::string id = found->substr(0, found->find('\n'));
    if (!tool({"windowfocus", "--sync", id})) return 0;
    return static_cast<uint32_t>(std::stoul(id));
  }

  std::string body() { return note_body(m_note); }
  bool body_becomes(const std::string& expected) {
    return eventually([&] { return body() == expected; });
  }

 private:
  bool start_window_manager() {
    auto manager = kiv::ChildProcess::spawn({"/usr/bin/openbox", {"--sm-disable"}});
    if (!manager) {
      m_error = manager.error().message;
      return false;
    }
    m_manager.emplace(std::move(*manager));
    // A manager announces itself on the root window once it runs.
    const bool running = eventually([&] {
      auto root = run_x11_tool(display(), "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"});
      return root && root->find("window id") != std::string::npos;
    });
    if (!running) m_error = "openbox did not start";
    return running;
  }

  kiv::testkit::TempFolder m_home;
  std::optional<kiv::testkit::XvfbServer> m_server;
  std::optional<kiv::ChildProcess> m_manager;
  std::optional<kiv::ChildProcess> m_kiv;
  std::filesystem::path m_note;
  std::string m_window;
  uint32_t m_id = 0;
  std::string m_error;
};

// Runs a test once under openbox and once with no window manager.
class ScreenTest : public testing::TestWithParam<bool> {};

inline std::string manager_name(const testing::TestParamInfo<bool>& info) {
  return info.param ? "Openbox" : "NoWindowManager";
}

// The editor's first text line in the widened window: the detail pane
// starts at x 360, its text 16 points further in, below the toolbar.
constexpr int kTextLeft = 360 + 16;
constexpr int kFirstLineY = 103;
constexpr int kLineHeight = 21;

}  // namespace kiv::screen_test
