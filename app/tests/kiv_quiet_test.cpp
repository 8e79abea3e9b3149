// The running program on a private Xvfb stays quiet when nobody uses it:
// after typing, scrolling, a note opened and typed into, and the settings
// window opened, the idle windows present no frame (counted from the X
// server's damage reports on each window).

#include <gmock/gmock.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <thread>

#include "base/child_process.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/damage_watch.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace {

using kiv::testkit::run_x11_tool;
using std::chrono::milliseconds;
using std::chrono::seconds;

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(milliseconds(50));
  }
  return condition();
}

uint32_t window_id(const std::string& id) {
  return static_cast<uint32_t>(std::stoul(id));
}

// Waits for the window to stop drawing (what the interaction started, such
// as the save after a pause, may take its frames), then counts the frames
// it presents over the next `quiet` stretch.
std::optional<std::uint64_t> frames_when_idle(const std::string& display, const std::string& id,
                                              milliseconds quiet) {
  auto watch = kiv::testkit::DamageWatch::start(display, window_id(id));
  if (!watch) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + seconds(60);
  while (watch->wait(milliseconds(3000)) && std::chrono::steady_clock::now() < deadline) {
  }
  watch->take();
  std::this_thread::sleep_for(quiet);
  return watch->take();
}

void xdotool(const std::string& display, const std::vector<std::string>& arguments) {
  ASSERT_TRUE(run_x11_tool(display, "xdotool", arguments)) << arguments.front();
}

TEST(KivQuiet, IdleWindowsPresentNoFrameAfterTypingANoteAndTheSettings) {
  const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
  if (std::filesystem::exists(lavapipe)) setenv("VK_ICD_FILENAMES", lavapipe, 1);
  setenv("LP_NUM_THREADS", "2", 0);
  unsetenv("WAYLAND_DISPLAY");
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  const std::string display = server->display();
  kiv::testkit::TempFolder home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  // See kiv_window_test: the software driver's allocations outlive exit.
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  const auto vault = home.path() / "vault";
  for (int i = 0; i < 6; ++i)
    home.write("vault/2026-12-17-abc12" + std::to_string(i) + ".md",
               "---\nid: abc12" + std::to_string(i) + "\ncreated: \"2026-12-17T10:0" +
                   std::to_string(i) + ":00.000Z\"\n---\nShopping " + std::to_string(i) + "\n");
  const auto settings = home.write(
      "settings.json", "{\"vaultPath\":\"" + vault.string() + "\",\"onboardedBuild\":\"1\"}");
  setenv("KIV_SETTINGS", settings.c_str(), 1);
  auto kiv = kiv::ChildProcess::spawn({std::string(KIV_BUILD_DIR) + "/app/kiv", {}});
  unsetenv("KIV_SETTINGS");
  ASSERT_TRUE(kiv) << kiv.error().message;
  auto found = run_x11_tool(display, "xdotool", {"search", "--sync", "--name", "^Kiv$"});
  ASSERT_TRUE(found) << found.error().message;
  const std::string main = *found;
  auto width_is = [&](auto accept) {
    return eventually([&] {
      auto shown = kiv::testkit::capture_window(display, window_id(main));
      return shown && accept(shown->width);
    });
  };
  ASSERT_TRUE(width_is([](uint32_t w) { return w == 360; }));
  xdotool(display, {"windowfocus", "--sync", main});

  // Typing into the composer and scrolling the list.
  xdotool(display, {"type", "buy milk"});
  xdotool(display, {"mousemove", "--window", main, "180", "300"});
  for (const char* button : {"5", "5", "4", "4"}) xdotool(display, {"click", button});
  EXPECT_EQ(frames_when_idle(display, main, seconds(4)), 0u) << "the main window";

  // A note opened and typed into.
  xdotool(display, {"mousemove", "--window", main, "200", "97", "click", "1"});
  ASSERT_TRUE(width_is([](uint32_t w) { return w > 600; }));
  xdotool(display, {"mousemove", "--window", main, "420", "103", "click", "1"});
  xdotool(display, {"key", "ctrl+End"});
  xdotool(display, {"type", " and eggs"});
  EXPECT_EQ(frames_when_idle(display, main, seconds(4)), 0u) << "the main window with a note";

  // The settings window beside it.
  xdotool(display, {"windowfocus", "--sync", main});
  xdotool(display, {"key", "Escape"});
  xdotool(display, {"key", "ctrl+comma"});
  std::optional<std::string> settings_window;
  ASSERT_TRUE(eventually([&] {
    auto listed = run_x11_tool(display, "xdotool", {"search", "--onlyvisible", "--name", "."});
    if (!listed) return false;
    std::istringstream ids(*listed);
    for (std::string id; std::getline(ids, id);)
      if (!id.empty() && id != main) settings_window = id;
    return settings_window.has_value();
  }));
  // The main window settles first: while it narrows it uncovers parts of the
  // settings window, which then rightly draws them.
  EXPECT_EQ(frames_when_idle(display, main, seconds(2)), 0u) << "the main window beside it";
  EXPECT_EQ(frames_when_idle(display, *settings_window, seconds(4)), 0u) << "the settings window";

  kiv->kill();
}

}  // namespace
