// The note editor under the mouse, on the running program on a private Xvfb,
// with and without a window manager: drags, double and triple presses select
// and typing replaces the selection.

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "base/child_process.h"
#include "oskel-render/clipboard_snapshot.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/cursor_name.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace {

using kiv::testkit::run_x11_tool;
using kiv::testkit::WindowPixels;

bool eventually(const std::function<bool()>& condition, int seconds = 60) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

void write_png(const std::string& name, const WindowPixels& pixels) {
  auto png = oskel::encode_png({pixels.width, pixels.height, pixels.rgba});
  ASSERT_TRUE(png);
  std::ofstream(std::string(KIV_BUILD_DIR) + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

std::string read_all(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

// The body of the note file (what follows its front matter).
std::string note_body(const std::filesystem::path& file) {
  const std::string text = read_all(file);
  const auto end = text.find("\n---\n", 3);
  return end == std::string::npos ? text : text.substr(end + 5);
}

// One run of kiv over a vault holding one note, on its own X server, with
// openbox managing its windows or with none.
class KivSession {
 public:
  KivSession(bool window_manager, const std::string& body) {
    const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
    if (std::filesystem::exists(lavapipe)) setenv("VK_ICD_FILENAMES", lavapipe, 1);
    setenv("LP_NUM_THREADS", "2", 0);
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
    setenv("KIV_SETTINGS", settings.c_str(), 1);
    auto kiv = kiv::ChildProcess::spawn({std::string(KIV_BUILD_DIR) + "/app/kiv", {}});
    unsetenv("KIV_SETTINGS");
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
  }

  const std::string& error() const { return m_error; }
  const std::string& display() const { return m_server->display(); }
  const std::filesystem::path& note() const { return m_note; }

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
  std::optional<WindowPixels> shown() {
    auto pixels = kiv::testkit::capture_window(display(), m_id);
    if (!pixels) return std::nullopt;
    return std::move(*pixels);
  }
  bool width_is(uint32_t width) {
    return eventually([&] {
      auto pixels = shown();
      return pixels && pixels->width == width;
    });
  }
  void save(const std::string& name) {
    if (auto pixels = shown()) write_png(name, *pixels);
  }

  // Opens the note beside the list (the window widens by the detail pane)
  // and gives the window the keyboard.
  bool open_note() {
    if (!width_is(360)) return false;
    if (!click(200, 97)) return false;
    if (!width_is(757)) return false;
    return tool({"windowfocus", "--sync", m_window}).has_value();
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

// The editor's first text line in the widened window: the detail pane
// starts at x 360, its text 16 points further in, below the toolbar.
constexpr int kTextLeft = 360 + 16;
constexpr int kFirstLineY = 103;

class KivEditorPointer : public testing::TestWithParam<bool> {};

std::string manager_name(const testing::TestParamInfo<bool>& info) {
  return info.param ? "Openbox" : "NoWindowManager";
}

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
  kiv.save(std::string("kiv_drag_select_") + manager_name({GetParam(), 0}) + ".png");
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
