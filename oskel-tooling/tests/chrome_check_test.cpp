// "--chrome": which elements sit under the window-control marks, and the
// marks drawn into the written frames.

#include "oskel-tooling/chrome_check.h"

#include <gtest/gtest.h>

#include "oskel-app/runtime_frames.h"
#include "oskel-tooling/headless_run.h"
#include "oskel/constructors.h"
#include "testkit_png/png_pixels.h"
#include "testkit_software_gpu/software_gpu.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

// The rect is x, y, width and height in points. Opacity defaults to 1, so a case states it just
// when visibility is what it tests.
TraceElement element(std::string path, std::optional<std::string> key, std::string role,
                     std::array<float, 4> rect, float opacity = 1) {
  TraceElement e;
  e.path = std::move(path);
  e.key = std::move(key);
  e.role = std::move(role);
  e.rect = rect;
  e.opacity = opacity;
  return e;
}

// The three 14-point marks together run from x 7 to 67 and y 6 to 20, and the region is that box
// grown by 4 points on all sides. An element must reach into it, not just touch it: the one at x
// 71 starts exactly on the right edge and is left out.
TEST(ChromeCheck, ListsKeyedAndControlElementsThatOverlapTheMarks) {
  // Marks at the default (7, 6): the region is x 3 ..= 71, y 2 ..= 24.
  const std::vector<TraceElement> elements = {
      element("bar/back", "back", "group", {10, 8, 20, 12.345f}),
      element("bar/#1", std::nullopt, "button", {60, 0, 20, 10}),
      element("bar/#2", std::nullopt, "group", {0, 0, 100, 30}),    // neither key nor control
      element("edge", "edge", "group", {71, 0, 10, 10}),            // touches the right edge only
      element("ghost", "ghost", "group", {10, 10, 10, 10}, 0.01f),  // not visible enough
  };
  // An unkeyed button is listed through its role, under its path. Numbers keep at least one
  // decimal and at most two, so 8 prints as 8.0 and 12.345 as 12.35.
  EXPECT_EQ(chrome_check_lines(elements, kDefaultMarksOrigin),
            "oskel: chrome: bar/back overlaps the traffic lights at [10.0, 8.0, 20.0, 12.35]\n"
            "oskel: chrome: bar/#1 overlaps the traffic lights at [60.0, 0.0, 20.0, 10.0]\n"
            "oskel: chrome: traffic lights at [7.0, 6.0, 14.0, 14.0], 2 overlapping elements\n");
  // With nothing overlapping, the summary line is still written, and it follows the origin passed
  // in.
  EXPECT_EQ(chrome_check_lines({}, {10.5f, 4}),
            "oskel: chrome: traffic lights at [10.5, 4.0, 14.0, 14.0], 0 overlapping elements\n");
}

// State for a view that reads none.
struct Blank {};

TEST(ChromeCheck, HeadlessRunDrawsTheMarksAndReportsOverlaps) {
  kiv::testkit::use_software_gpu();
  kiv::testkit::TempFolder folder;
  WindowSpec spec;
  // At scale 2 this becomes a 200 by 80 pixel image, so the samples below lie inside it.
  spec.default_size = {100, 40};
  spec.traffic_lights = true;
  spec.make_frames = [] {
    return make_runtime_frames<Blank>("Inter", Blank{}, [](Cx&, const Blank&, WindowAppearance) {
      return Element().key("root").fill().background(Color{0, 0, 0, 1});
    });
  };
  ToolingOptions options;
  options.snap = (folder.path() / "marks.png").string();
  options.chrome = true;
  options.scale = 2;
  ::testing::internal::CaptureStderr();
  run_headless(std::move(spec), options);
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The root fills the window and therefore covers the marks. Searching for the text leaves room
  // for other lines on stderr.
  EXPECT_NE(err.find("oskel: chrome: root overlaps the traffic lights at [0.0, 0.0, 100.0, 40.0]\n"
                     "oskel: chrome: traffic lights at [7.0, 6.0, 14.0, 14.0], 1 overlapping "
                     "elements\n"),
            std::string::npos)
      << err;

  const auto image = kiv::testkit::read_png(*options.snap);
  ASSERT_TRUE(image);
  auto at = [&](std::uint32_t x, std::uint32_t y) {
    const auto pixel = image->at(x, y);
    return std::array<int, 3>{pixel[0], pixel[1], pixel[2]};
  };
  // The marks' squares at x = 7, 30 and 53, y = 6; the disc centres at
  // (14, 13), (37, 13), (60, 13) points; scale 2.
  EXPECT_EQ(traffic_light_rects(kDefaultMarksOrigin),
            (MarkRects{{{7, 6, 14, 14}, {30, 6, 14, 14}, {53, 6, 14, 14}}}));
  EXPECT_EQ(at(28, 26), (std::array<int, 3>{255, 95, 87}));
  EXPECT_EQ(at(74, 26), (std::array<int, 3>{254, 188, 46}));
  EXPECT_EQ(at(120, 26), (std::array<int, 3>{40, 200, 64}));
  // This pixel is point (75, 30), right of and below the region, so the root's black must show
  // unchanged.
  EXPECT_EQ(at(150, 60), (std::array<int, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace oskel
