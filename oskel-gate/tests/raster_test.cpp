#include <gtest/gtest.h>
#include <cmath>

#include "oskel-gate/frame_raster.h"

namespace oskel {
namespace {

TEST(FrameRaster, CellsAreTwelvePointsAndAtLeastOne) {
  struct Case {
    float width, height;
    std::uint64_t columns, rows;
  };
  for (const Case& c : std::vector<Case>{{100, 12, 9, 1}, {96, 13, 8, 2}, {0, -5, 1, 1}}) {
    const FrameRaster raster = rasterize_frame({}, {}, c.width, c.height, 2);
    EXPECT_EQ(raster.width, c.columns) << c.width;
    EXPECT_EQ(raster.height, c.rows) << c.height;
    EXPECT_EQ(raster.cells.size(), c.columns * c.rows);
    for (const LabCell& cell : raster.cells) EXPECT_EQ(cell.l, 0);
  }
}

TEST(FrameRaster, CoverageBlendsByArea) {
  // Scale 1: a cell is 12 × 12 pixels; the white square covers a quarter.
  const Instance quarter = Instance::rounded_rect({0, 0, 6, 6}, {}, {1, 1, 1, 1});
  const FrameRaster raster = rasterize_frame(std::span(&quarter, 1), {}, 24, 12, 1);
  const auto rgba = raster_cell_rgba(raster, 0);
  EXPECT_NEAR(rgba[0], 0.25f, 0.002f);
  EXPECT_EQ(raster.cells[1].l, 0);
  const Instance full = Instance::rounded_rect({0, 0, 12, 12}, {}, {1, 1, 1, 1});
  EXPECT_EQ(rasterize_frame(std::span(&full, 1), {}, 12, 12, 1).cells[0].l, 8192);
}

TEST(FrameRaster, LayerOpacityScalesWhatTheLayerHolds) {
  auto layer = [](float opacity) {
    Instance open{};
    open.params.y = 8;
    open.fill = {0, 0, 0, opacity};
    open.clip = {-1e6f, -1e6f, 1e6f, 1e6f};
    return open;
  };
  Instance close{};
  close.params.y = 9;
  const Instance white = Instance::rounded_rect({0, 0, 12, 12}, {}, {1, 1, 1, 1});
  for (const auto& [opacity, expected] :
       std::vector<std::pair<float, float>>{{0, 0}, {0.5f, 0.5f}, {3, 1}}) {
    const std::vector<Instance> list = {layer(opacity), white, close, close};
    const auto rgba = raster_cell_rgba(rasterize_frame(list, {}, 12, 12, 1), 0);
    EXPECT_NEAR(rgba[0], expected, 0.002f) << opacity;
  }
}

TEST(FrameRaster, FixedPointSaturatesAtTheEnds) {
  EXPECT_EQ(lab_cell_from({1, 4, -4}).l, 8192);
  EXPECT_EQ(lab_cell_from({1, 4, -4}).a, 32767);
  EXPECT_EQ(lab_cell_from({1, 4, -4}).b, -32767);
  EXPECT_EQ(lab_cell_from({std::nanf(""), 0, 0}).l, 0);
}

}  // namespace
}  // namespace oskel
