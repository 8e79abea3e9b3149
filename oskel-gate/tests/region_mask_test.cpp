/*
 * Checks which cells region_mask marks for one frame of a synthetic recording, given the nodes
 * that loop. The tests place samples by hand, build the mask and read one row of one bit back as a
 * column range through the columns helper. Cells are 12 points wide, so a coordinate divided by 12
 * gives its column or row. The result also depends on neighbouring frames, so the samples before
 * and after the tested frame matter.
 */
#include "oskel-gate/region_mask.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gate_fixture.h"
#include "oskel-gate/frame_raster.h"

namespace oskel {
namespace {

using namespace oskel::testing;

// A 20 × 20 cell (240 × 240 point) grid of `frames` frames.
GateRecording grid(std::uint64_t frames) {
  GateRecording rec = recording(frames);
  auto raster = std::make_shared<FrameRaster>();
  raster->width = raster->height = 20;
  // The size must equal width × height, 20 × 20. All frames share this one raster, since the tests
  // vary nodes and not pixels.
  raster->cells.resize(400);
  for (std::uint64_t f = 0; f < frames; ++f) rec.rasters.push_back(raster);
  return rec;
}

// The columns of `row` whose cell has `bit`, as "first..last" ("" for none).
std::string columns(const RegionMask& mask, std::uint64_t row, std::uint8_t bit) {
  // Only the ends are reported: marks in columns 2 and 5 alone would also read "2..5".
  std::uint64_t first = 0, last = 0;
  bool any = false;
  for (std::uint64_t col = 0; col < mask.width; ++col)
    if (mask.at(col, row) & bit) {
      if (!any) first = col;
      any = true;
      last = col;
    }
  return any ? std::to_string(first) + ".." + std::to_string(last) : "";
}

TEST(RegionMask, MovedNeedsMoreThanAHundredthOfAPoint) {
  struct Case {
    float step;
    float opacity_step;
    const char* moved;
  };
  // A step of 0.01 is still rest. With 0.02 the box ends at 12.02 and reaches into column 1,
  // whereas an edge at exactly 12 does not. An opacity change alone also counts as moved and marks
  // just the box.
  for (const Case& c : {Case{0.01f, 0.0005f, ""}, Case{0.02f, 0, "0..1"}, Case{0, 0.01f, "0..0"}}) {
    SCOPED_TRACE(c.step);
    GateRecording rec = grid(3);
    const auto n = add_node(rec, "a");
    add_sample(rec, n, 0, {0, 120, 12, 12}, 0.5f);
    add_sample(rec, n, 1, {c.step, 120, 12, 12}, 0.5f + c.opacity_step);
    EXPECT_EQ(columns(region_mask(rec, {}, 1), 10, mask_bit::moved), c.moved);
  }
}

TEST(RegionMask, ANewNodeIsMovedEvenWhenTransparentButNeverBusy) {
  GateRecording rec = grid(3);
  const auto n = add_node(rec, "a");
  // There is no sample at frame 0, which makes the node new at frame 1 despite its opacity of 0.
  // Its box from 24 to 48 covers columns 2 and 3.
  add_sample(rec, n, 1, {24, 24, 24, 12}, 0);
  const RegionMask mask = region_mask(rec, {n}, 1);
  EXPECT_EQ(columns(mask, 2, mask_bit::moved), "2..3");
  EXPECT_EQ(columns(mask, 2, mask_bit::busy), "");  // looping, but not visible
}

TEST(RegionMask, PaintExtentGrowsEveryMarkedArea) {
  GateRecording rec = grid(3);
  const auto n = add_node(rec, "a");
  for (std::uint64_t f = 0; f < 2; ++f) {
    add_sample(rec, n, f, {120, 120, 12, 12});
    GatePaint& paint = rec.nodes[n].paints.back();
    paint.image_tag = ImageTag::none;
    paint.blur = 4;
    paint.shadow_blur = 6;
    paint.intent = 0x40;
  }
  // Only the paint of frame 1 changes while the box stays put, so the moved bit below comes from
  // the repaint.
  rec.nodes[n].paints.back().fill = {1, 0, 0, 1};  // a repaint
  const RegionMask mask = region_mask(rec, {n}, 1);
  // 120 − 18 = 102 → column 8; 132 + 18 = 150 → up to column 12.
  EXPECT_EQ(columns(mask, 10, mask_bit::moved), "8..12");
  // 120 − 30 = 90 → column 7; 132 + 30 = 162 → up to column 13.
  EXPECT_EQ(columns(mask, 10, mask_bit::busy), "7..13");
  EXPECT_EQ(columns(mask, 10, mask_bit::flash_allowed), "7..13");
  EXPECT_EQ(columns(mask, 10, mask_bit::snap_allowed), "");
}

TEST(RegionMask, AnEmptyRectangleMarksNothing) {
  GateRecording rec = grid(3);
  const auto n = add_node(rec, "a");
  add_sample(rec, n, 1, {60, 60, 0, 0});
  // The node is both new and listed as looping, yet an area of zero size must not mark even the
  // cell it lies in.
  const RegionMask mask = region_mask(rec, {n}, 1);
  for (std::uint8_t cell : mask.cells) EXPECT_EQ(cell, 0);
}

TEST(RegionMask, SteadyMotionNeedsANeighbouringStep) {
  struct Case {
    float before;  // the step into frame 1
    bool busy;
  };
  for (const Case& c : {Case{0, false}, Case{10, false}, Case{16, true}}) {
    SCOPED_TRACE(c.before);
    GateRecording rec = grid(4);
    const auto n = add_node(rec, "a");
    add_sample(rec, n, 0, {0, 0, 12, 12});
    add_sample(rec, n, 1, {c.before, 0, 12, 12});
    // The step under test is 50 points and the node rests afterwards, so only the step before can
    // make it steady motion. A step of 16 is enough for that, while 10 or none leaves a lone jump
    // that is not busy.
    add_sample(rec, n, 2, {c.before + 50, 0, 12, 12});
    add_sample(rec, n, 3, {c.before + 50, 0, 12, 12});
    EXPECT_EQ(columns(region_mask(rec, {}, 2), 0, mask_bit::busy) != "", c.busy);
  }
}

TEST(RegionMask, MaskedRectsOfThisAndThePreviousFrameAreBusy) {
  GateRecording rec = grid(4);
  rec.masked_rects.resize(4);
  rec.masked_rects[1] = {true, {120, 0, 12, 12}};
  rec.masked_rects[3] = {true, {0, 0, 12, 12}};
  // The box of frame 1 covers column 10 and is marked one column wider on each side. The box of
  // frame 3 lies at column 0 and would show here if later frames counted.
  EXPECT_EQ(columns(region_mask(rec, {}, 2), 0, mask_bit::busy), "9..11");
  EXPECT_EQ(columns(region_mask(rec, {}, 0), 0, mask_bit::busy), "");
}

}  // namespace
}  // namespace oskel
