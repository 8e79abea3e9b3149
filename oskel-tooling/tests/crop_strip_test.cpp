/*
 * Follows crops from rectangles in points to a finished contact sheet. Rectangles are first scaled
 * to pixels, then cut from a frame and stacked into one cell, and cells of equal size are laid out
 * in a grid with mid-grey gaps. The frames are gradients whose pixels hold their own coordinates,
 * so a sample tells which source pixel landed there. The last test takes the same stacked cells
 * through a written file and the exit on failure.
 */
#include "oskel-tooling/crop_strip.h"

#include <gtest/gtest.h>

#include "testkit_png/png_pixels.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

// A frame whose pixel (x, y) holds (x, y, 7, 255).
std::vector<std::uint8_t> gradient(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> pixels;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      pixels.insert(pixels.end(), {std::uint8_t(x), std::uint8_t(y), 7, 255});
  return pixels;
}

std::array<int, 4> at(const std::vector<std::uint8_t>& p, std::uint32_t width, std::uint32_t x,
                      std::uint32_t y) {
  // Rows are packed without padding, four bytes a pixel.
  const std::size_t i = (std::size_t{y} * width + x) * 4;
  return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

TEST(CropStrip, RectanglesInPixels) {
  // The second rectangle tests the limits at scale 2: x -6 becomes 0, y 0.5 rounds up to 1, and a
  // width of 2e12 saturates at UINT32_MAX.
  const CropRect rects[] = {{10, 10, 20, 5}, {-3, 0.25f, 1e12f, 1}};
  EXPECT_EQ(crop_rects_to_pixels(rects, 2),
            (std::vector<PixelRect>{{20, 20, 40, 10}, {0, 1, UINT32_MAX, 2}}));
  // The element spans 15.3 to 19.95 pixels and comes out as 15 to 20, a width of 5.
  EXPECT_EQ(element_crop_rect({10.2f, 0, 3.1f, 2}, 1.5f, 100, 100), (PixelRect{15, 0, 5, 3}));
  // An element reaching past the frame is cut at its edge, 90 to 120 becoming 90 to 100. One
  // wholly outside, or with no width, gives no rectangle.
  EXPECT_EQ(element_crop_rect({90, 0, 30, 2}, 1, 100, 50), (PixelRect{90, 0, 10, 2}));
  EXPECT_FALSE(element_crop_rect({120, 0, 30, 2}, 1, 100, 50));
  EXPECT_FALSE(element_crop_rect({10, 0, 0, 2}, 1, 100, 50));
}

TEST(CropStrip, StackedCellsAndSheets) {
  const auto frame = gradient(120, 60);
  EXPECT_EQ(crop_pixels(frame, 120, {3, 4, 2, 1}),
            (std::vector<std::uint8_t>{3, 4, 7, 255, 4, 4, 7, 255}));

  const PixelRect rects[] = {{0, 0, 100, 20}, {10, 30, 60, 30}};
  auto cell = stack_crops(frame, 120, 60, rects, 4);
  ASSERT_TRUE(cell);
  // The cell is as wide as the widest crop and as high as the crops plus the gap: 20 + 4 + 30 =
  // 54.
  EXPECT_EQ(strip_cell_size(rects, 4, 120, 60), std::pair(100u, 54u));
  ASSERT_EQ(cell->size(), 100u * 54 * 4);
  EXPECT_EQ(at(*cell, 100, 99, 19), (std::array{99, 19, 7, 255}));
  EXPECT_EQ(at(*cell, 100, 0, 22), (std::array{128, 128, 128, 255}));  // the gap
  EXPECT_EQ(at(*cell, 100, 0, 24), (std::array{10, 30, 7, 255}));
  EXPECT_EQ(at(*cell, 100, 80, 30), (std::array{128, 128, 128, 255}));  // right of the narrow crop

  // Ends at column 121, one past the frame. That is an error here, not a cut.
  const PixelRect outside[] = {{100, 0, 21, 1}};
  EXPECT_EQ(stack_crops(frame, 120, 60, outside, 4).error().message, "--crop outside the frame");
  // No rectangles means the whole frame is the cell.
  EXPECT_EQ(stack_crops(frame, 120, 60, {}, 4)->size(), frame.size());

  const std::vector<std::vector<std::uint8_t>> seven(7, gradient(2, 2));
  // Seven 2 by 2 cells in 3 columns with a gap of 1: three rows, and 3 * 2 + 2 = 8 pixels each
  // way.
  const auto sheet = strip_sheet(seven, 2, 2, 3, 1);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->width, 8u);   // 3 columns
  EXPECT_EQ(sheet->height, 8u);  // 3 rows, the last with one cell
  EXPECT_EQ(at(sheet->pixels, 8, 7, 7), (std::array{128, 128, 128, 255}));
  EXPECT_EQ(at(sheet->pixels, 8, 1, 7), (std::array{1, 1, 7, 255}));
  // Ten columns are allowed but seven cells exist, so the sheet is seven columns wide.
  EXPECT_EQ(strip_sheet(seven, 2, 2, 10, 1)->width, 7u * 2 + 6);
  EXPECT_FALSE(strip_sheet({}, 2, 2, 3, 1));
}

// The sheet as a file: cells of the stacked crops' size, mid-grey between
// them; no cell writes no file; a sheet that cannot be written ends the run
// with its path and the reason.
TEST(CropStrip, TheSheetIsWrittenAtTheCellsSizeOrEndsTheRun) {
  const kiv::testkit::TempFolder folder;
  const auto frame = gradient(120, 60);
  const PixelRect rects[] = {{0, 0, 100, 20}, {10, 30, 60, 30}};
  std::vector<std::vector<std::uint8_t>> cells;
  for (int k = 0; k < 3; ++k) cells.push_back(*stack_crops(frame, 120, 60, rects, 4));
  const auto path = folder.path() / "strip.png";
  // Gap 4 and two columns put the second cell at x 100 + 4 and the second row at y 54 + 4.
  write_strip(path, cells, 120, 60, rects, 4, 2);
  const auto sheet = kiv::testkit::read_png(path);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->width, 100u * 2 + 4);
  EXPECT_EQ(sheet->height, 54u * 2 + 4);
  EXPECT_EQ(sheet->at(104, 0), (std::array{0, 0, 7, 255}));         // the second cell
  EXPECT_EQ(sheet->at(102, 0), (std::array{128, 128, 128, 255}));   // between the columns
  EXPECT_EQ(sheet->at(104, 58), (std::array{128, 128, 128, 255}));  // no fourth cell

  const auto unwritten = folder.path() / "none.png";
  write_strip(unwritten, {}, 120, 60, rects, 4, 2);
  EXPECT_FALSE(std::filesystem::exists(unwritten));

  // The parent folder does not exist, so the write fails. The exit happens in a child process,
  // whose stderr must match the path as a pattern.
  const auto blocked = folder.path() / "missing" / "strip.png";
  EXPECT_EXIT(write_strip(blocked, cells, 120, 60, rects, 4, 2), ::testing::ExitedWithCode(2),
              blocked.string() + ": ");
}

}  // namespace
}  // namespace oskel
