#pragma once
// One run of the kiv program on a private Xvfb with a vault of its own, for
// tests that type into the note editor with xdotool while other processes
// change the note files, and then read the files back from disk.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/child_process.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace kiv::editing_test {

namespace fs = std::filesystem;

inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::seconds limit = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return condition();
}

inline std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The file text of a note with this id and body, as another program would
// write it.
inline std::string note_file_text(const std::string& id, const std::string& body) {
  return "---\nid: " + id + "\ncreated: \"2026-12-17T10:00:00.000Z\"\n---\n" + body;
}

inline std::string note_file_name(const std::string& id) {
  return "2026-12-17-" + id + ".md";
}

class EditingSession {
 public:
  EditingSession() {
    kiv::testkit::use_software_gpu();
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_DATA_HOME");
    unsetenv("KIV_ONBOARD");
    // The software driver's allocations outlive exit (see kiv_window_test).
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    setenv("HOME", m_home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_home.path() / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (m_home.path() / "state").c_str(), 1);
    fs::create_directories(vault());
    const auto settings = m_home.write(
        "settings.json", "{\"vaultPath\":\"" + vault().string() + "\",\"onboardedBuild\":\"1\"}");
    setenv("KIV_SETTINGS", settings.c_str(), 1);
  }

  fs::path vault() const { return m_home.path() / "vault"; }
  fs::path home() const { return m_home.path(); }
  fs::path recovery_folder() const { return m_home.path() / "state" / "Kiv" / "recovery"; }
  const std::string& display() const { return m_server->display(); }
  ChildProcess& kiv() { return *m_kiv; }

  fs::path note_path(const std::string& id) const { return vault() / note_file_name(id); }
  void write_note(const std::string& id, const std::string& body) {
    std::ofstream(note_path(id), std::ios::binary) << note_file_text(id, body);
  }
  std::string note_text(const std::string& id) const { return read_text(note_path(id)); }

  // The texts of every note file of the vault (conflict copies too).
  std::vector<std::string> note_texts() const {
    std::vector<std::string> texts;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(vault(), error)) {
      const std::string name = entry.path().filename().string();
      if (entry.path().extension() != ".md" || name == "INDEX.md" || name == "SKILL.md") continue;
      texts.push_back(read_text(entry.path()));
    }
    return texts;
  }
  int notes_containing(const std::string& text) const {
    int count = 0;
    for (const std::string& note : note_texts())
      if (note.find(text) != std::string::npos) ++count;
    return count;
  }

  // Starts the server (once) and the program with these arguments, and
  // waits for its main window at its narrow size.
  void start(std::vector<std::string> arguments = {}) {
    if (!m_server) {
      auto server = testkit::XvfbServer::start("1280x800x24");
      ASSERT_TRUE(server) << server.error().message;
      m_server.emplace(std::move(*server));
      // Typed text must arrive as typed: on a loaded machine the server can
      // stall between a key's press and its release for longer than the
      // repeat delay, and a repeat would change a typed word.
      auto no_repeat = testkit::run_x11_tool(display(), "xset", {"r", "off"});
      ASSERT_TRUE(no_repeat) << no_repeat.error().message;
    }
    auto kiv = ChildProcess::spawn(testkit::ending_with_this_thread(
        {std::string(KIV_BUILD_DIR) + "/app/kiv", std::move(arguments), StdioMode::null,
         StdioMode::null, StdioMode::inherit}));
    ASSERT_TRUE(kiv) << kiv.error().message;
    m_kiv.emplace(std::move(*kiv));
    auto found =
        testkit::run_x11_tool(display(), "xdotool", {"search", "--sync", "--name", "^Kiv$"});
    ASSERT_TRUE(found) << found.error().message;
    m_window = found->substr(0, found->find('\n'));
    m_window_id = static_cast<std::uint32_t>(std::stoul(m_window));
    ASSERT_TRUE(eventually([&] {
      auto shown = testkit::capture_window(display(), m_window_id);
      return shown && shown->height == 600 && (shown->width == 360 || shown->width == 757);
    }));
  }

  // Another launch of the program, handed to the running one.
  void launch_again(std::vector<std::string> arguments) {
    auto other = ChildProcess::spawn({std::string(KIV_BUILD_DIR) + "/app/kiv", std::move(arguments),
                                      StdioMode::null, StdioMode::null, StdioMode::inherit});
    ASSERT_TRUE(other) << other.error().message;
    const auto status = other->wait_for(std::chrono::seconds(60));
    ASSERT_TRUE(status && status->success());
  }

  bool window_width_is(std::uint32_t width) {
    return eventually([&] {
      auto shown = testkit::capture_window(display(), m_window_id);
      return shown && shown->width == width && shown->height == 600;
    });
  }

  void xdotool(std::vector<std::string> arguments) {
    auto ran = testkit::run_x11_tool(display(), "xdotool", arguments);
    ASSERT_TRUE(ran) << ran.error().message;
  }

  // A press on the first listed card opens its note.
  void open_first_note() {
    xdotool({"mousemove", "--window", m_window, "200", "97", "click", "1"});
    ASSERT_TRUE(window_width_is(757));
  }

  // A press into the open note's text, then the caret to its end.
  void click_into_editor() {
    ASSERT_TRUE(window_width_is(757));
    xdotool({"mousemove", "--window", m_window, "420", "103", "click", "1"});
    xdotool({"key", "ctrl+End"});
  }

  void type(const std::string& text) { xdotool({"type", "--delay", "15", text}); }

  // Types, then waits until the window shows a frame drawn after the keys
  // (its pixels changed and then held still), with no save forced: the
  // keys reached the program.
  void type_and_see(const std::string& text) {
    auto before = testkit::capture_window(display(), m_window_id);
    type(text);
    std::optional<std::vector<std::uint8_t>> last;
    int still_for = 0;
    ASSERT_TRUE(eventually([&] {
      auto shown = testkit::capture_window(display(), m_window_id);
      if (!shown || (before && shown->rgba == before->rgba)) return false;
      still_for = last && *last == shown->rgba ? still_for + 1 : 0;
      last = shown->rgba;
      if (still_for < 4) std::this_thread::sleep_for(std::chrono::milliseconds(60));
      return still_for >= 4;
    }));
  }

  // The window manager's close of the main window.
  void close_window() { ASSERT_TRUE(testkit::send_delete_window(display(), m_window_id)); }

  std::optional<ExitStatus> wait_for_exit() { return m_kiv->wait_for(std::chrono::seconds(60)); }

  const std::string& window() const { return m_window; }

 private:
  testkit::TempFolder m_home;
  std::optional<testkit::XvfbServer> m_server;
  std::optional<ChildProcess> m_kiv;
  std::string m_window;
  std::uint32_t m_window_id = 0;
};

}  // namespace kiv::editing_test
