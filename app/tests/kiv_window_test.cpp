// The kiv program itself on a private Xvfb: it opens its main window,
// lays it out again when resized, and ends with status 0 when the window
// is closed.

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "base/child_process.h"
#include "oskel-render/clipboard_snapshot.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace {

using kiv::testkit::capture_window;
using kiv::testkit::run_x11_tool;

bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

void write_png(const std::string& name, const kiv::testkit::WindowPixels& pixels) {
  auto png = oskel::encode_png({pixels.width, pixels.height, pixels.rgba});
  ASSERT_TRUE(png);
  std::ofstream(std::string(KIV_BUILD_DIR) + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
}

std::array<int, 3> rgb_at(const kiv::testkit::WindowPixels& shown, uint32_t x, uint32_t y) {
  const size_t i = (size_t{y} * shown.width + x) * 4;
  return {shown.rgba[i], shown.rgba[i + 1], shown.rgba[i + 2]};
}

// The main window's frame, drawn for the window's current size: the list
// pane's paper background (dark or light) fills its middle, and the
// backdrop shows around it, down to the bottom right corner.
bool frame_drawn(const kiv::testkit::WindowPixels& shown) {
  if (shown.width < 200 || shown.height < 200) return false;
  // Just inside the pane's left edge: the list's rows and empty state keep
  // clear of it.
  const auto middle = rgb_at(shown, 12, shown.height / 2);
  const bool paper = middle == std::array<int, 3>{0xf7, 0xf4, 0xee} ||
                     middle == std::array<int, 3>{0x14, 0x12, 0x10};
  const auto edge = rgb_at(shown, 3, shown.height / 2);
  const auto corner_inside = rgb_at(shown, shown.width - 16, shown.height - 16);
  return paper && edge != middle && corner_inside == middle;
}

TEST(KivWindow, OpensResizesAndEndsWithStatusZeroWhenClosed) {
  kiv::testkit::use_software_gpu();
  unsetenv("WAYLAND_DISPLAY");
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  kiv::testkit::TempFolder home;
  setenv("HOME", home.path().c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_DATA_HOME");
  // Past the onboarding, so the first start opens the main window.
  home.write(".config/Kiv/settings.json", R"({"onboardedBuild":"1"})");
  setenv("DESKTOP_STARTUP_ID", "kiv-test-launch", 1);
  // The software driver keeps allocations past exit that LeakSanitizer
  // cannot attribute in a program that does not pin it; the program's own
  // code is leak-checked by the module tests.
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  const auto ready_dir = home.path() / "ready";
  setenv("OSKEL_READY_DIR", ready_dir.c_str(), 1);

  auto kiv = kiv::ChildProcess::spawn(
      kiv::testkit::ending_with_this_thread({std::string(KIV_BUILD_DIR) + "/app/kiv", {}}));
  ASSERT_TRUE(kiv) << kiv.error().message;
  unsetenv("OSKEL_READY_DIR");
  auto found = run_x11_tool(server->display(), "xdotool", {"search", "--sync", "--name", "^Kiv$"});
  ASSERT_TRUE(found) << found.error().message;
  const uint32_t id = static_cast<uint32_t>(std::stoul(*found));

  auto wm_class = run_x11_tool(server->display(), "xprop", {"-id", *found, "WM_CLASS"});
  ASSERT_TRUE(wm_class);
  EXPECT_THAT(*wm_class, ::testing::HasSubstr("\"app.kiv.notes\""));
  // The launch's token marks the window.
  auto startup = run_x11_tool(server->display(), "xprop", {"-id", *found, "_NET_STARTUP_ID"});
  ASSERT_TRUE(startup);
  EXPECT_THAT(*startup, ::testing::HasSubstr("\"kiv-test-launch\""));

  kiv::testkit::WindowPixels shown;
  auto shows = [&](uint32_t width, uint32_t height) {
    return eventually([&] {
      auto captured = capture_window(server->display(), id);
      if (captured) shown = std::move(*captured);
      return captured && shown.width == width && shown.height == height && frame_drawn(shown);
    });
  };
  EXPECT_TRUE(shows(360, 600));
  write_png("kiv_window.png", shown);
  // The window manager is told how small it may become.
  auto hints = run_x11_tool(server->display(), "xprop", {"-id", *found, "WM_NORMAL_HINTS"});
  ASSERT_TRUE(hints);
  EXPECT_THAT(*hints, ::testing::HasSubstr("minimum size: 272 by 416"));
  // Shown, it has told launch tools so in its ready file.
  const auto ready_file = ready_dir / ("kiv." + std::to_string(kiv->pid()));
  ASSERT_TRUE(std::filesystem::exists(ready_file));
  std::ifstream ready(ready_file);
  std::string line;
  std::getline(ready, line);
  EXPECT_THAT(line, ::testing::MatchesRegex("\\{\"pid\":[0-9]+,\"bundle_id\":\"kiv\","
                                            "\"ready_ms\":[0-9]+,\"oskel\":\"0.0.1\"\\}"));

  // Resized, it is drawn again to its new edges.
  ASSERT_TRUE(run_x11_tool(server->display(), "xdotool", {"windowsize", *found, "560", "440"}));
  EXPECT_TRUE(shows(560, 440));
  write_png("kiv_window_resized.png", shown);

  ASSERT_TRUE(kiv::testkit::send_delete_window(server->display(), id));
  const auto status = kiv->wait_for(std::chrono::seconds(30));
  ASSERT_TRUE(status);
  std::string printed;
  char buffer[4096];
  for (ssize_t got; (got = read(kiv->stderr_pipe().get(), buffer, sizeof buffer)) > 0;)
    printed.append(buffer, static_cast<size_t>(got));
  EXPECT_TRUE(status->success()) << status->code << " " << status->signal << "\n" << printed;
  // A normal exit takes the ready file away.
  EXPECT_FALSE(std::filesystem::exists(ready_file));
  EXPECT_TRUE(std::filesystem::is_empty(ready_dir));
}

// The visible window named Kiv whose picture is `width` × `height`.
std::optional<std::string> visible_window_sized(const std::string& display, uint32_t width,
                                                uint32_t height) {
  auto found = run_x11_tool(display, "xdotool", {"search", "--onlyvisible", "--name", "^Kiv$"});
  if (!found) return std::nullopt;
  std::istringstream ids(*found);
  for (std::string id; std::getline(ids, id);) {
    if (id.empty()) continue;
    auto captured = capture_window(display, static_cast<uint32_t>(std::stoul(id)));
    if (captured && captured->width == width && captured->height == height) return id;
  }
  return std::nullopt;
}

TEST(KivWindow, AFirstStartWalksThroughTheOnboardingIntoTheMainWindow) {
  kiv::testkit::use_software_gpu();
  unsetenv("WAYLAND_DISPLAY");
  auto server = kiv::testkit::XvfbServer::start("1280x800x24");
  ASSERT_TRUE(server) << server.error().message;
  const std::string display = server->display();
  kiv::testkit::TempFolder home;
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  unsetenv("KIV_ONBOARD");
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);

  auto kiv = kiv::ChildProcess::spawn(
      kiv::testkit::ending_with_this_thread({std::string(KIV_BUILD_DIR) + "/app/kiv", {}}));
  ASSERT_TRUE(kiv) << kiv.error().message;
  // No onboarding finished yet: the onboarding opens in place of the main
  // window.
  std::optional<std::string> onboarding;
  ASSERT_TRUE(eventually([&] {
    onboarding = visible_window_sized(display, 494, 594);
    return onboarding.has_value();
  }));
  EXPECT_FALSE(visible_window_sized(display, 360, 600).has_value());

  // Enter continues: welcome, capture, dictation (skipped when no microphone
  // is there), preferences, then the last step opens the inbox.
  ASSERT_TRUE(run_x11_tool(display, "xdotool", {"windowfocus", "--sync", *onboarding}));
  const auto settings_file = home.path() / "config" / "Kiv" / "settings.json";
  for (const char* step : {"capture", "dictate", "preferences", "done"}) {
    ASSERT_TRUE(run_x11_tool(display, "xdotool", {"key", "--window", *onboarding, "Return"}));
    EXPECT_TRUE(eventually([&] {
      return kiv::testkit::read_file(settings_file)
                 .find(std::string("\"onboardStep\": \"") + step) != std::string::npos;
    })) << step;
  }
  ASSERT_TRUE(run_x11_tool(display, "xdotool", {"key", "--window", *onboarding, "Return"}));
  std::optional<std::string> main;
  EXPECT_TRUE(eventually([&] {
    main = visible_window_sized(display, 360, 600);
    return main.has_value();
  }));
  EXPECT_TRUE(eventually([&] { return !visible_window_sized(display, 494, 594).has_value(); }));
  EXPECT_TRUE(eventually([&] {
    return kiv::testkit::read_file(settings_file).find("\"onboardedBuild\": \"2.3.3+") !=
           std::string::npos;
  }));
  EXPECT_THAT(kiv::testkit::read_file(settings_file),
              ::testing::HasSubstr("\"onboardStep\": \"\""));
  // Start at login was left on, so finishing turned it on.
  EXPECT_TRUE(eventually([&] {
    return std::filesystem::exists(home.path() / "config" / "autostart" / "kiv.desktop");
  }));

  ASSERT_TRUE(main);
  ASSERT_TRUE(kiv::testkit::send_delete_window(display, static_cast<uint32_t>(std::stoul(*main))));
  const auto status = kiv->wait_for(std::chrono::seconds(30));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->success());
}

}  // namespace
