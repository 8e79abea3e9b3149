// A window run headless from its `WindowSpec`: the frames it draws are the
// files it writes, and a scene changes what the first frame shows.

#include "oskel-tooling/headless_run.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "oskel-app/native_menu.h"
#include "oskel-tooling/frame_outputs.h"
#include "oskel-tooling/run_app.h"
#include "oskel-tooling/run_reports.h"
#include "testkit_png/png_pixels.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

using kiv::testkit::read_png;

// A white square that moves 1 point right per frame's worth of time
// (60 points a second) on black; the "red" scene paints it red.
std::atomic<bool> g_red{false};
PaintList moving_square(const FrameLayoutInput& input) {
  PaintList list;
  const float x = static_cast<float>(input.time * 60) * input.scale;
  const Vec4 fill = g_red ? Vec4{1, 0, 0, 1} : Vec4{1, 1, 1, 1};
  list.instances.push_back(
      Instance::rounded_rect({x, 0, 4 * input.scale, 4 * input.scale}, {}, fill));
  return list;
}

WindowSpec square_window() {
  WindowSpec spec;
  spec.default_size = {40, 20};
  spec.make_frames = [] {
    g_red = false;
    return std::make_unique<FixedFrames>(&moving_square, std::array<float, 4>{0, 0, 0, 1}, true);
  };
  spec.scenes.push_back({"red", [](WindowFrames&) { g_red = true; }});
  return spec;
}

class HeadlessRun : public ::testing::Test {
 protected:
  void SetUp() override { kiv::testkit::use_software_gpu(); }
  kiv::testkit::TempFolder folder;
};

TEST_F(HeadlessRun, SnapshotAtATimeShowsThatFrame) {
  ToolingOptions options;
  options.snap = (folder.path() / "snap.png").string();
  options.at = 0.1;  // frame 6: the square has moved 6 points
  options.scale = 1;
  options.scene = "red";
  run_headless(square_window(), options);
  const auto png = read_png(*options.snap);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 40u);
  EXPECT_EQ(png->height, 20u);
  EXPECT_EQ(png->at(5, 1), (std::array{0, 0, 0, 255}));
  EXPECT_EQ(png->at(7, 1), (std::array{255, 0, 0, 255}));
  EXPECT_EQ(png->at(7, 10), (std::array{0, 0, 0, 255}));
}

// A window sized in physical pixels is as many points as those pixels make
// on the primary display it would open on, whatever scale the run draws at.
TEST_F(HeadlessRun, APhysicalSizeIsInPointsOfThePrimaryDisplay) {
  const auto script = folder.path() / "displays.json";
  std::ofstream(script) << R"({"displays": [{"frame": [0, 0, 400, 300], "scale": 1},
                                            {"frame": [400, 0, 400, 300], "scale": 4,
                                             "primary": true}], "events": []})";
  ToolingOptions options;
  options.snap = (folder.path() / "snap.png").string();
  options.scale = 1;
  options.script = script.string();
  auto setup = [](const std::vector<kiv::window::MonitorInfo>&) {
    WindowSlot slot;
    slot.key = "square";
    slot.spec = square_window();
    slot.options.physical_size = kiv::window::PhysicalSize{80, 40};
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    spawners.push_back(make_spawner(std::move(slot)));
    return spawners;
  };
  EXPECT_EQ(run_app(setup, options), std::nullopt);
  const auto png = read_png(*options.snap);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 20u);
  EXPECT_EQ(png->height, 10u);
}

TEST_F(HeadlessRun, DumpsNumberedFramesFromTheStartFrame) {
  ToolingOptions options;
  options.out = folder.path().string();
  options.frames = 3;
  options.start = 2.0 / 60;
  options.every = 2;
  options.scale = 2;
  options.size = std::pair(30.0f, 10.0f);
  run_headless(square_window(), options);
  // Frames 2 and 4 are written, numbered from the start frame.
  const auto first = read_png(folder.path() / "frame_0000.png");
  const auto third = read_png(folder.path() / "frame_0002.png");
  ASSERT_TRUE(first && third);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "frame_0001.png"));
  EXPECT_EQ(first->width, 60u);
  EXPECT_EQ(first->height, 20u);
  // Frame 2: the square covers points 2..6; frame 4: 4..8 (pixels twice that).
  EXPECT_EQ(first->at(5, 2)[0], 255);
  EXPECT_EQ(third->at(5, 2)[0], 0);
  EXPECT_EQ(third->at(9, 2)[0], 255);
}

// The window's own report closes the run, after the statistics, from the
// state the window ended in.
TEST_F(HeadlessRun, TheWindowsReportComesLastFromItsFinalState) {
  ToolingOptions options;
  options.snap = (folder.path() / "snap.png").string();
  options.at = 0.05;
  options.scale = 1;
  WindowSpec spec = square_window();
  int instances_at_end = 0;
  spec.headless_report = [&](WindowFrames& runtime) -> std::optional<std::string> {
    instances_at_end = static_cast<int>(runtime.paint_list().instances.size());
    return "square report";
  };
  ::testing::internal::CaptureStderr();
  run_headless(std::move(spec), options);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(instances_at_end, 1);
  const auto at = err.rfind("square report\n");
  ASSERT_NE(at, std::string::npos) << err;
  EXPECT_EQ(at + std::string("square report\n").size(), err.size()) << err;
  EXPECT_LT(err.find("oskel: animating frames"), at) << err;
}

// A white bar half as wide as the window.
PaintList half_bar(const FrameLayoutInput& input) {
  PaintList list;
  list.instances.push_back(Instance::rounded_rect(
      {0, 0, input.width / 2 * input.scale, input.height * input.scale}, {}, Vec4{1, 1, 1, 1}));
  return list;
}

// The application resizes its window through the handle its code kept: at
// once, or along a spring that the frames in between show part way.
TEST_F(HeadlessRun, TheApplicationsResizeMovesTheWindowAtOnceOrAlongASpring) {
  const struct {
    bool animate;
    double at;
    int white_x, black_x;  // the bar's edge lies between them
  } cases[] = {
      {false, 0.0, 8, 12},  // 40 → 20 points at once: the bar ends at 10
      {true, 0.1, 10, 19},  // part way from 20 to 10
      {true, 1.0, 8, 12},   // at rest at the new size
  };
  for (const auto& c : cases) {
    WindowSpec spec;
    spec.default_size = {40, 20};
    spec.make_frames = [] {
      return std::make_unique<FixedFrames>(&half_bar, std::array<float, 4>{0, 0, 0, 1}, false);
    };
    auto handle = std::make_shared<WindowHandle>();
    handle->send(ResizeRequest{.size = std::array{20.0f, 20.0f}, .animate = c.animate});
    ToolingOptions options;
    options.snap = (folder.path() / "resize.png").string();
    options.at = c.at;
    options.scale = 1;
    run_headless(std::move(spec), options, handle);
    const auto png = read_png(*options.snap);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->width, 40u) << "the frame keeps the run's size";
    EXPECT_EQ(png->at(c.white_x, 10)[0], 255) << c.animate << " at " << c.at;
    EXPECT_EQ(png->at(c.black_x, 10)[0], 0) << c.animate << " at " << c.at;
  }
}

TEST(HeadlessRunRules, NamesAndSizes) {
  EXPECT_EQ(frame_file_name(0), "frame_0000.png");
  EXPECT_EQ(frame_file_name(10000), "frame_10000.png");
  EXPECT_EQ(pixels_from_points(800, 2), 1600u);
  EXPECT_EQ(pixels_from_points(100.25, 2), 201u);  // halves away from zero
  EXPECT_EQ(pixels_from_points(-3, 2), 0u);
  EXPECT_EQ(pixels_from_points(1e12, 2), UINT32_MAX);
}

TEST(HeadlessRunRules, TheStartWaitIsAPositiveNumberOfSeconds) {
  using std::chrono::nanoseconds;
  const struct {
    const char* value;
    std::optional<nanoseconds> wait;
  } cases[] = {
      {nullptr, std::nullopt},
      {"", std::nullopt},
      {"0", std::nullopt},
      {"0.25", nanoseconds(250'000'000)},
      {"2", nanoseconds(2'000'000'000)},
      {"soon", std::nullopt},
      {"1s", std::nullopt},
      {"-1", std::nullopt},
      {"nan", std::nullopt},
      {"inf", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(headless_wait(c.value), c.wait) << (c.value ? c.value : "(unset)");
}

TEST(HeadlessRunRules, UnknownSceneEndsTheRunListingTheScenes) {
  ToolingOptions options;
  options.snap = "never.png";
  options.scene = "Red";
  EXPECT_EXIT(run_headless(square_window(), options), ::testing::ExitedWithCode(2),
              "no scene Red; scenes: red");
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST_F(HeadlessRun, StripOfCroppedFrames) {
  ToolingOptions options;
  options.strip = (folder.path() / "strip.png").string();
  options.frames = 3;
  options.scale = 1;
  options.cols = 2;
  options.crops = {{0, 0, 12, 4}};
  run_headless(square_window(), options);
  const auto sheet = read_png(*options.strip);
  ASSERT_TRUE(sheet);
  // Three 12 × 4 cells, two a row, 4 pixels apart; the square moves 1 point
  // a frame.
  EXPECT_EQ(sheet->width, 28u);
  EXPECT_EQ(sheet->height, 12u);
  EXPECT_EQ(sheet->at(0, 0)[0], 255);  // frame 0: x 0..4
  EXPECT_EQ(sheet->at(16, 0)[0], 0);   // frame 1 starts at x 1
  EXPECT_EQ(sheet->at(17, 0)[0], 255);
  EXPECT_EQ(sheet->at(13, 0), (std::array{128, 128, 128, 255}));   // the gap
  EXPECT_EQ(sheet->at(2, 8)[0], 255);                              // frame 2 on the second row
  EXPECT_EQ(sheet->at(20, 10), (std::array{128, 128, 128, 255}));  // no fourth cell
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST_F(HeadlessRun, ScriptMarksNameTheSnapshotTime) {
  const auto script = folder.path() / "marks.json";
  std::ofstream(script) << R"({"events": [{"type": "mark", "name": "moved", "t": 0.2}]})";
  ToolingOptions options;
  options.script = script.string();
  options.snap = (folder.path() / "snap.png").string();
  options.at_mark = "moved-0.1";  // frame 6
  options.scale = 1;
  run_headless(square_window(), options);
  const auto png = read_png(*options.snap);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->at(5, 1)[0], 0);
  EXPECT_EQ(png->at(7, 1)[0], 255);

  std::ofstream(script) << R"([{"type": "menu", "menu": "quit"}])";
  options.at_mark.reset();
  EXPECT_EXIT(run_headless(square_window(), options), ::testing::ExitedWithCode(2),
              "script menu: unknown menu item: quit");
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(HeadlessRunRules, PlacementLines) {
  EXPECT_EQ(placement_line(0.5, 1, {10, 20, 300.5f, 200}),
            "oskel-placed {\"t\":0.5,\"display\":1,\"frame\":[10.0,20.0,300.5,200.0]}");
  EXPECT_EQ(placement_line(NAN, 0, {0, 0, 1, 1}),
            "oskel-placed {\"t\":null,\"display\":0,\"frame\":[0.0,0.0,1.0,1.0]}");
}

// A hide taken with it has no window to hide: it is dropped with the rest.
TEST_F(HeadlessRun, APlaceRequestIsReportedOnStandardOutput) {
  WindowSpec spec = square_window();
  const auto app = spec.app;
  spec.app->place(Placement{PrimaryOutput{}, std::nullopt, TopCentrePlacement{}});
  spec.app->hide();
  ToolingOptions options;
  options.snap = (folder.path() / "snap.png").string();
  options.scale = 1;
  ::testing::internal::CaptureStdout();
  run_headless(std::move(spec), options);
  // Centred at the top of the 1920 x 1080 point display.
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "oskel-placed {\"t\":0.0,\"display\":0,\"frame\":[940.0,0.0,40.0,20.0]}\n");
  EXPECT_FALSE(app->has_pending());
}

// A window that has just resized is placed, and reported, at its new size.
TEST_F(HeadlessRun, APlaceRequestAfterAResizeTakesTheNewSize) {
  WindowSpec spec = square_window();
  auto handle = std::make_shared<WindowHandle>();
  handle->send(ResizeRequest{.size = std::array{20.0f, 20.0f}, .animate = false});
  spec.app->place(Placement{PrimaryOutput{}, std::nullopt, TopCentrePlacement{}});
  ToolingOptions options;
  options.snap = (folder.path() / "snap.png").string();
  options.scale = 1;
  ::testing::internal::CaptureStdout();
  run_headless(std::move(spec), options, handle);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "oskel-placed {\"t\":0.0,\"display\":0,\"frame\":[950.0,0.0,20.0,20.0]}\n");
}

// A menu that posted work breaks is reported from the run, as a window on
// screen reports it.
TEST_F(HeadlessRun, AMenuAPostedClosureBreaksIsReported) {
  WindowSpec spec = square_window();
  std::shared_ptr<WindowAppHandle> app = spec.app;
  app->post([app](WindowFrames&, WindowRequests&) {
    NativeMenuItem<WindowFrames, WindowRequests> twice;
    twice.id = "save";
    twice.title = "Save";
    native_menu_set_items(*app, {twice, twice});
    return false;
  });
  ToolingOptions options;
  options.snap = (folder.path() / "snap.png").string();
  options.scale = 1;
  ::testing::internal::CaptureStderr();
  run_headless(std::move(spec), options);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("oskel: invalid menu: duplicate id save"),
            std::string::npos);
}

}  // namespace
}  // namespace oskel
