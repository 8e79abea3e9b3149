// An on-screen window run with --native --trace writes the same motion
// trace lines as a headless run, under a header that names the wall clock.

#include "oskel-tooling/window_trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "json/json.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-tooling/run_app.h"
#include "oskel/constructors.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/window_tools.h"
#include "x11_testkit/xvfb.h"

namespace oskel {
namespace {

using kiv::json::Json;
using kiv::testkit::run_x11_tool;

struct Plain {};

Element plain_view(Cx&, const Plain&, WindowAppearance) {
  return Element().key("root").fill().child(
      Element().key("box").size(120, 40).background(Color{0, 0, 1, 1}));
}

template <class F>
bool eventually(F condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

TEST(WindowTrace, ANativeWindowWritesItsFramesUnderAWallClockHeader) {
  const char* lavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
  if (std::filesystem::exists(lavapipe)) setenv("VK_ICD_FILENAMES", lavapipe, 1);
  setenv("LP_NUM_THREADS", "2", 0);
  auto server = kiv::testkit::XvfbServer::start("1024x768x24");
  ASSERT_TRUE(server) << server.error().message;
  unsetenv("WAYLAND_DISPLAY");
  kiv::testkit::TempFolder folder;
  const std::string path = (folder.path() / "trace" / "t.jsonl").string();

  auto setup = [](const std::vector<kiv::window::MonitorInfo>&) {
    WindowSlot slot;
    slot.key = "plain";
    slot.spec.title = "Plain";
    slot.spec.default_size = {300, 200};
    slot.options = WindowOptions{.min_size = LogicalSize{100, 100}};
    slot.spec.make_frames = [] {
      return make_runtime_frames<Plain>("Inter", Plain{}, &plain_view);
    };
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    spawners.push_back(make_spawner(std::move(slot)));
    return spawners;
  };
  std::jthread driver([&] {
    auto found = run_x11_tool(server->display(), "xdotool",
                              {"search", "--sync", "--onlyvisible", "--name", "^Plain$"});
    ASSERT_TRUE(found) << found.error().message;
    const std::string id = std::to_string(std::stoul(*found));
    ASSERT_TRUE(eventually([&] {
      return run_x11_tool(server->display(), "xwininfo", {"-id", id})
                 .value_or("")
                 .find("IsViewable") != std::string::npos;
    }));
    ASSERT_TRUE(kiv::testkit::send_delete_window(server->display(),
                                                 static_cast<std::uint32_t>(std::stoul(id))));
  });
  ToolingOptions options;
  options.native = true;
  options.trace = path;
  const auto result = run_app(std::move(setup), options);
  driver.join();
  EXPECT_EQ(result, std::nullopt);

  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 2u);
  const Json header = Json::parse(lines[0]);
  EXPECT_EQ(header["clock"], "wall");
  EXPECT_EQ(header["timestamp"], "cpu-submit");
  const Json first = Json::parse(lines[1]);
  EXPECT_GE(first["t"].get<double>(), 0.0);
  ASSERT_TRUE(first.contains("m")) << lines[1];
  EXPECT_EQ(first["m"][0]["nm"], "root");
  EXPECT_EQ(first["m"][1]["nm"], "root/box");
  double last = -1;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const Json line = Json::parse(lines[i]);
    EXPECT_TRUE(line.contains("quality")) << lines[i];
    EXPECT_FALSE(line.contains("present_ms")) << lines[i];
    EXPECT_GT(line["t"].get<double>(), last);
    last = line["t"].get<double>();
  }
}

}  // namespace
}  // namespace oskel
