#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "gate_fixture.h"
#include "oskel-gate/checks.h"

namespace oskel {
namespace {

using namespace oskel::testing;

// A 48 × 24 point window whose left 24 × 12 points turn from black to white
// at frame 10 and stay white: two cells snap.
GateRecording snapping_pixels() {
  GateRecording rec = recording(30);
  rec.viewport = {48, 24};
  const Instance white = Instance::rounded_rect({0, 0, 24, 12}, {}, {1, 1, 1, 1});
  const auto black = std::make_shared<const FrameRaster>(rasterize_frame({}, {}, 48, 24, 1));
  const auto lit =
      std::make_shared<const FrameRaster>(rasterize_frame(std::span(&white, 1), {}, 48, 24, 1));
  for (std::uint64_t f = 0; f < 30; ++f) rec.rasters.push_back(f < 10 ? black : lit);
  return rec;
}

// A 96 × 48 point window, black, where the white boxes show over frames
// [from, to) of an 80-frame run.
GateRecording lit_boxes(std::vector<Instance> boxes, std::uint64_t from, std::uint64_t to) {
  GateRecording rec = recording(80);
  rec.viewport = {96, 48};
  const auto black = std::make_shared<const FrameRaster>(rasterize_frame({}, {}, 96, 48, 1));
  const auto lit = std::make_shared<const FrameRaster>(rasterize_frame(boxes, {}, 96, 48, 1));
  for (std::uint64_t f = 0; f < 80; ++f) rec.rasters.push_back(f >= from && f < to ? lit : black);
  return rec;
}

Instance white_box(float x, float y, float w, float h) {
  return Instance::rounded_rect({x, y, w, h}, {}, {1, 1, 1, 1});
}

TEST(RegionChecks, AFlashOverABlockIsOneRegionEvenInAnInstantFrame) {
  GateRecording rec = lit_boxes({white_box(0, 0, 36, 24)}, 40, 42);
  rec.instant[40] = 1;  // a snap there would be excused; a flash is not
  const auto findings = motion_gate_check_all(rec);
  ASSERT_THAT(kinds_at(findings), ::testing::ElementsAre("flash@40"));
  EXPECT_EQ(findings[0].path, "window (pixels)");
  EXPECT_THAT(findings[0].message,
              ::testing::StartsWith("6 cells (36×24 pt at 0,0) #000000ff → #ffffffff → #000000ff"));
}

TEST(RegionChecks, CellsMustShareAnEdgeToMakeARegion) {
  struct Case {
    const char* what;
    std::vector<Instance> boxes;
  };
  const Case cases[] = {
      {"one cell", {white_box(24, 12, 12, 12)}},
      {"two cells touching at a corner", {white_box(0, 0, 12, 12), white_box(12, 12, 12, 12)}},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(motion_gate_check_all(lit_boxes(c.boxes, 40, 80)).empty()) << c.what;
  EXPECT_THAT(kinds_at(motion_gate_check_all(
                  lit_boxes({white_box(0, 0, 12, 12), white_box(12, 0, 12, 12)}, 40, 80))),
              ::testing::ElementsAre("snap@40"))
      << "two cells side by side";
}

TEST(RegionChecks, PixelsThatSnapWithoutAnElementAreReported) {
  const auto findings = motion_gate_check_all(snapping_pixels());
  ASSERT_THAT(kinds_at(findings), ::testing::ElementsAre("snap@10"));
  EXPECT_EQ(findings[0].path, "window (pixels)");
  EXPECT_EQ(findings[0].message,
            "2 cells (24×12 pt at 0,0) #000000ff → #ffffffff over frames 9–10");
}

TEST(RegionChecks, AnExplainedChangeIsNotReported) {
  {
    GateRecording rec = snapping_pixels();
    rec.instant[10] = 1;
    EXPECT_TRUE(motion_gate_check_all(rec).empty()) << "an instant frame";
  }
  {
    GateRecording rec = snapping_pixels();
    rec.marks.push_back({9, "script"});
    EXPECT_TRUE(motion_gate_check_all(rec).empty()) << "scripted input";
  }
  {
    // An element mounts over the cells in that frame: its own pop-in covers
    // the pixels, and the moved bit drops them.
    GateRecording rec = snapping_pixels();
    const std::uint64_t n = resting_node(rec, "root/badge", 10, 30, {0, 0, 24, 12});
    for (GatePaint& p : rec.nodes[n].paints) {
      p.image_tag = ImageTag::none;
      p.fill = {1, 1, 1, 1};
    }
    EXPECT_THAT(kinds_at(motion_gate_check_all(rec)), ::testing::ElementsAre("pop-in@10"));
  }
  {
    // A frame without a raster: no region findings at all.
    GateRecording rec = snapping_pixels();
    rec.rasters[3] = nullptr;
    EXPECT_TRUE(motion_gate_check_all(rec).empty()) << "a missing raster";
  }
}

// White 36 × 24 points at the top left from frame 40 on ("snap") or for
// frames 40–41 ("flash"), with a faint, paintless element that either jumps
// onto those cells at frame 40 or mounts there at frame 39.
TEST(RegionChecks, AMovedElementExcusesSnapsButNotFlashesAndAPopInCoversItsArea) {
  enum class Element { none, jumps_in, mounts_before };
  struct Case {
    const char* what;
    std::uint64_t lit_until;
    Element element;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"a snap alone", 80, Element::none, {"snap@40"}},
      {"a snap under an element that moved there", 80, Element::jumps_in, {}},
      {"a flash under an element that moved there", 42, Element::jumps_in, {"flash@40"}},
      {"a snap a frame after a pop-in there", 80, Element::mounts_before, {"pop-in@39"}},
  };
  for (const Case& c : cases) {
    GateRecording rec = lit_boxes({white_box(0, 0, 36, 24)}, 40, c.lit_until);
    if (c.element == Element::jumps_in) {
      const std::uint64_t n = add_node(rec, "root/ghost");
      for (std::uint64_t f = 0; f < 80; ++f)
        add_sample(rec, n, f, f < 40 ? Rect4{60, 24, 36, 24} : Rect4{0, 0, 36, 24}, 0.2f);
    } else if (c.element == Element::mounts_before) {
      resting_node(rec, "root/badge", 39, 80, {0, 0, 36, 24});
    }
    EXPECT_EQ(kinds_at(motion_gate_check_all(rec)), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace oskel
