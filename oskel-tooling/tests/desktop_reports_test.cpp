/*
 * Pins the text that a desktop run prints: JSON lines for placements and first pixels, the size
 * errors and the closing summary. Exact strings are compared because key order and number format
 * are part of the output. Two further tests cover the numbering of dumped frames and the refusal
 * to list scenes on a desktop.
 */
#include "oskel-tooling/desktop_reports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oskel-app/spawner.h"
#include "oskel-app/tooling_options.h"
#include "oskel-tooling/frame_outputs.h"
#include "oskel-tooling/png_file.h"
#include "oskel-tooling/run_app.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(DesktopReports, FramesWidenExactlyAndNonFiniteValuesAreNull) {
  // The float 0.1 is widened to double and printed in full, not rounded back to 0.1. Whole values
  // keep their .0, and NaN or infinity becomes null because JSON has no such numbers.
  EXPECT_EQ(frame_json({0.1f, 12.5f, kNan, 3}).dump(), "[0.10000000149011612,12.5,null,3.0]");
  EXPECT_EQ(frame_json({-kInf, 0, 1, 2}).dump(), "[null,0.0,1.0,2.0]");
}

TEST(DesktopReports, LinesKeepTheirKeyOrder) {
  // Keys come out in the order written here; sorted by name, display would come first.
  EXPECT_EQ(desktop_placement_line(
                desktop_placement_report(0.5, "main", 2, {10, 20, 400, std::nanf("")})),
            R"(oskel-placed {"t":0.5,"window":"main","display":2,"frame":[10.0,20.0,400.0,null]})");
  // Ten characters reach just past the first value, enough to show that a time of NaN becomes null
  // as well.
  EXPECT_EQ(desktop_placement_report(std::nan(""), "w", 1, {}).dump().substr(0, 10),
            R"({"t":null,)");
  EXPECT_EQ(desktop_first_pixels_line({12.5, 3, std::numeric_limits<double>::infinity(), 4096}),
            R"(oskel-first-pixels {"headless_ms":12.5,"gpu_init_ms":3.0,"frame_cpu_ms":null,)"
            R"("pixel_bytes":4096})");
}

TEST(DesktopReports, MessagesNameTheSizes) {
  EXPECT_EQ(output_size_message(0, 800, 2, 16384),
            "--desktop: the output, 0x800 points at --scale 2, must be 1 to 16384 pixels a side");
  // Fractions are kept in sizes and scales, while whole values print without a decimal point.
  EXPECT_EQ(output_size_message(640.5f, 400, 1.5f, 8192),
            "--desktop: the output, 640.5x400 points at --scale 1.5, must be 1 to 8192 pixels a "
            "side");
  EXPECT_EQ(window_size_message("main", 9000, 20, 8192),
            "--desktop: window main is 9000x20 pixels, over the GPU's 8192 a side");
  // Rounding differs by field: wall time has two decimals, GPU time one and frame time three, so
  // 45.67 prints as 45.7 and 2.5 as 2.500.
  EXPECT_EQ(desktop_summary_line({3, 61, 1.234, 45.67, 2.5}),
            "oskel: desktop of 3 windows, 61 frames in 1.23 s wall, gpu init 45.7 ms, frame cpu "
            "mean 2.500 ms");
}

TEST(DesktopReports, DumpedFramesAreNamedFromTheFirstFrame) {
  ToolingOptions options;
  options.out = "frames";
  options.every = 2;
  // Five frames from frame 10 are 10 to 14, and each second one is 10, 12 and 14. The run goes on
  // to frame 20 for the snapshot, and those later frames must not be dumped.
  const FramePlan plan{.fps = 30,
                       .step = 1.0 / 30,
                       .start_frame = 10,
                       .frame_count = 5,
                       .at_frame = 20,
                       .last_frame = 20};
  std::vector<std::string> names;
  // The subtraction is unsigned and would wrap before the start frame. It is reached after the
  // dump flag is found set, which keeps k at 10 or more.
  for (std::uint64_t k = 0; k <= plan.last_frame; ++k)
    if (output_flags(plan, options, k).dump) names.push_back(frame_file_name(k - plan.start_frame));
  EXPECT_EQ(names,
            (std::vector<std::string>{"frame_0000.png", "frame_0002.png", "frame_0004.png"}));
}

TEST(DesktopReports, ListingScenesOnADesktopIsRefused) {
  // The backdrop is read first, for the display the application sees.
  kiv::testkit::TempFolder folder;
  const auto backdrop = folder.path() / "backdrop.png";
  // Zero bytes are enough: the file has to be a readable picture, and its colours do not matter.
  ASSERT_TRUE(write_png_file(backdrop, 4, 4, std::vector<std::uint8_t>(4 * 4 * 4)));
  ToolingOptions options;
  options.desktop = backdrop.string();
  options.list_scenes = true;
  auto one_window = [](const std::vector<kiv::window::MonitorInfo>&) {
    std::vector<std::unique_ptr<WindowSpawner>> spawners;
    WindowSlot slot;
    slot.key = "main";
    spawners.push_back(make_spawner(std::move(slot)));
    return spawners;
  };
  // The refusal ends the process, so the call runs in a child and is checked by exit code and
  // stderr.
  EXPECT_EXIT(run_app(one_window, options, {}), ::testing::ExitedWithCode(2),
              "--list-scenes lists one window's scenes; drop --desktop");
}

}  // namespace
}  // namespace oskel
