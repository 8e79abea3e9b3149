// An on-screen window run with --native --trace writes the same motion
// trace lines as a headless run, under a header that names the wall clock.

#include "oskel-tooling/window_trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "json/json.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-tooling/run_app.h"
#include "oskel/constructors.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"
#include "trace_lines.h"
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

std::vector<std::unique_ptr<WindowSpawner>> plain_window(
    const std::vector<kiv::window::MonitorInfo>&) {
  WindowSlot slot;
  slot.key = "plain";
  slot.spec.title = "Plain";
  slot.spec.default_size = {300, 200};
  slot.options = WindowOptions{.min_size = LogicalSize{100, 100}};
  slot.spec.make_frames = [] { return make_runtime_frames<Plain>("Inter", Plain{}, &plain_view); };
  std::vector<std::unique_ptr<WindowSpawner>> spawners;
  spawners.push_back(make_spawner(std::move(slot)));
  return spawners;
}

class WindowTrace : public ::testing::Test {
 protected:
  void SetUp() override {
    kiv::testkit::use_software_gpu();
    auto started = kiv::testkit::XvfbServer::start("1024x768x24");
    ASSERT_TRUE(started) << started.error().message;
    server.emplace(std::move(*started));
    unsetenv("WAYLAND_DISPLAY");
  }
  std::optional<kiv::testkit::XvfbServer> server;
  kiv::testkit::TempFolder folder;
  const std::string path = (folder.path() / "trace" / "t.jsonl").string();
};

TEST_F(WindowTrace, ANativeWindowWritesItsFramesUnderAWallClockHeader) {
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
  const auto result = run_app(plain_window, options);
  driver.join();
  EXPECT_EQ(result, std::nullopt);

  const std::vector<std::string> lines = read_lines(path);
  ASSERT_GE(lines.size(), 2u);
  const Json header = Json::parse(lines[0]);
  EXPECT_EQ(header["clock"], "wall");
  EXPECT_EQ(header["timestamp"], "cpu-submit");
  const Json first = Json::parse(lines[1]);
  EXPECT_GE(first["t"].get<double>(), 0.0);
  ASSERT_TRUE(first.contains("m")) << lines[1];
  EXPECT_EQ(first["m"][0]["nm"], "root");
  EXPECT_EQ(first["m"][1]["nm"], "root/box");
  // Lines leave in frame order; a present time, where the display gave one,
  // is a number and never goes back.
  double last = -1;
  double last_present = -1e9;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const Json line = Json::parse(lines[i]);
    EXPECT_TRUE(line.contains("quality")) << lines[i];
    EXPECT_GT(line["t"].get<double>(), last);
    last = line["t"].get<double>();
    if (!line.contains("present_ms") || line["present_ms"].is_null()) continue;
    ASSERT_TRUE(line["present_ms"].is_number()) << lines[i];
    EXPECT_GE(line["present_ms"].get<double>(), last_present) << lines[i];
    last_present = line["present_ms"].get<double>();
  }
}

// --frames ends a native run by itself; the end of the trace sums up the
// window's pacing.
TEST_F(WindowTrace, ANativeRunStopsAfterItsFramesAndSumsUpItsPacing) {
  ToolingOptions options;
  options.native = true;
  options.trace = path;
  options.frames = 1;
  ::testing::internal::CaptureStderr();
  const auto result = run_app(plain_window, options);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, std::nullopt);
  EXPECT_EQ(read_lines(path).size(), 2u);
  EXPECT_NE(err.find("oskel: frames 1 redraws (0 unpaced), 1 presents, 0 failed acquires, "
                     "0 skipped; pacing: "),
            std::string::npos)
      << err;
  // The window listens for the X server's present completions, so the trace
  // ends with its present summary. (The software driver here draws with
  // plain image uploads, which complete no present: the frame leaves without
  // a time once the short wait is over.)
  EXPECT_NE(err.find("present: 1 frames, "), std::string::npos) << err;
  // The trace listened to the window's frame observer: one turn for the one
  // frame drawn, and no present that followed input (nothing was typed or
  // clicked).
  const auto observed = err.find("oskel: observed ");
  ASSERT_NE(observed, std::string::npos) << err;
  const std::string line = err.substr(observed, err.find('\n', observed) - observed);
  EXPECT_NE(line.find("observed 1 frame turns, 0 presents after input, 0 late"), std::string::npos)
      << line;
}

struct Moving {
  float x = 0;
};

Element moving_view(Cx&, const Moving& state, WindowAppearance) {
  return Element().key("root").fill().padding(state.x).child(Element().key("box").size(20, 20));
}

// A window whose host reports presentation times: each line waits for its
// frame's time, and frames drawn back to back get their interval.
TEST(WindowTracePresents, LinesCarryTheTimesTheSourceReports) {
  kiv::testkit::TempFolder folder;
  const std::string path = (folder.path() / "t.jsonl").string();
  std::vector<kiv::gpu::PresentedImage> news;
  const auto maker = window_trace_maker();
  auto frames = make_runtime_frames<Moving>("Inter", Moving{}, &moving_view);
  frames->window_resized(1, 100, 60);
  // The first picture asks for one more frame; the trace starts once the
  // window is at rest.
  for (int settle = 0; settle < 2; ++settle) frames->frame_tick(0, 1.0 / 60);
  ASSERT_FALSE(frames->wants_another_frame());
  ::testing::internal::CaptureStderr();
  {
    auto trace = maker(path, 100, 60, 60, 1, false);
    ASSERT_TRUE(trace);
    const auto start = std::chrono::steady_clock::now();
    (*trace)->attach_presents(
        [&](std::vector<kiv::gpu::PresentedImage>& out) {
          out.insert(out.end(), news.begin(), news.end());
          news.clear();
        },
        start);
    std::uint64_t presented = 0;
    auto draw = [&](double ms) {
      frames->frame_tick(0, 1.0 / 60);
      (*trace)->frame_drawn(*frames, ms, 1, ++presented);
    };
    draw(0);
    frames->state().x = 20;
    frames->mark_dirty();
    draw(16);  // follows an idle frame: no interval
    news.push_back({1, start + std::chrono::milliseconds(100)});
    news.push_back({2, start + std::chrono::microseconds(116667)});
    draw(33);  // the move animates: this one follows frame 2 back to back
    news.push_back({3, start + std::chrono::microseconds(133334)});
    draw(50);
    // Frame 4 has no time yet; the window's end writes it without one.
    (*trace)->wait_present_times(std::chrono::milliseconds(150));
  }
  // The end of the trace reads the file back for the present summary.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "present: 4 frames, 3 presented, 0 skipped at 60 Hz; interval p50 16.67 p95 16.67 max "
            "16.67 ms; 0 bunched (<2 ms), 0 missed (>25.00 ms); lag none\n");
  const std::vector<std::string> lines = read_lines(path);
  ASSERT_EQ(lines.size(), 5u);
  std::vector<Json> parsed;
  for (std::size_t i = 1; i < lines.size(); ++i) parsed.push_back(Json::parse(lines[i]));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(parsed[i]["present_ms"].is_number()) << lines[i + 1];
  // Times count from the trace's origin, to the microsecond.
  EXPECT_EQ(parsed[0]["present_ms"], 100);
  EXPECT_EQ(parsed[1]["present_ms"], 116.667);
  EXPECT_FALSE(parsed[0].contains("present_dt_ms"));
  EXPECT_FALSE(parsed[1].contains("present_dt_ms"));
  EXPECT_EQ(parsed[2]["present_dt_ms"], 16.667);
  EXPECT_FALSE(parsed[3].contains("present_ms"));
  EXPECT_EQ(keys_of(parsed[2]).back(), "present_dt_ms");
}

}  // namespace
}  // namespace oskel
