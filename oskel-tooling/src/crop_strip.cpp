/*
 * Cuts rectangles out of RGBA frames and assembles them into one picture. Rectangles in points
 * first become pixel rectangles; the crops of one frame are then stacked into a cell, and the
 * cells are laid out in a grid and written as a PNG. The cell size is computed apart from the
 * cell's pixels, so the same rectangles, gap and frame size must be used for stacking and for
 * writing. Pixels are tightly packed, 4 bytes each, and whatever no crop covers stays grey.
 */
#include "oskel-tooling/crop_strip.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "oskel-tooling/exit_with_message.h"
#include "oskel-tooling/png_file.h"

namespace oskel {

namespace {

constexpr std::uint8_t kGrey[4] = {128, 128, 128, 255};

std::uint32_t saturate(double value) {
  // Written as a negation so that NaN also gives 0. The two range checks come before the cast
  // because converting a double outside the 32-bit range is undefined.
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0) return UINT32_MAX;
  return static_cast<std::uint32_t>(value);
}

// Filling the whole image first means that gaps, narrow crops and unused grid places need no
// drawing of their own.
std::vector<std::uint8_t> grey_image(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) std::memcpy(&pixels[i], kGrey, 4);
  return pixels;
}

// Copies a w × h block of rows into `to` at (x, y).
void blit(std::span<const std::uint8_t> from, std::uint32_t from_width, std::uint32_t from_x,
          std::uint32_t from_y, std::vector<std::uint8_t>& to, std::uint32_t to_width,
          std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  for (std::uint32_t r = 0; r < h; ++r)
    std::memcpy(&to[((std::size_t{y} + r) * to_width + x) * 4],
                &from[((std::size_t{from_y} + r) * from_width + from_x) * 4], std::size_t{w} * 4);
}

}  // namespace

// Rounds each member on its own, halves away from zero: x 10.3 and width 5.3 at scale 1.5 give 15
// and 8. Nothing is compared with the frame here; stack_crops does that.
std::vector<PixelRect> crop_rects_to_pixels(std::span<const CropRect> rects, float scale) {
  std::vector<PixelRect> out;
  for (const CropRect& r : rects) {
    auto px = [&](float v) { return saturate(std::round(static_cast<double>(v) * scale)); };
    out.push_back({px(r.x), px(r.y), px(r.width), px(r.height)});
  }
  return out;
}

// Rounds outwards so that partly covered pixels are kept: x 10.25 and width 5.5 at scale 2 span
// 20.5 to 31.5, giving left 20, right 32 and width 12. A negative left or top becomes 0, and right
// and bottom stop at the frame. An element wholly outside therefore ends up with no area and gives
// nullopt.
std::optional<PixelRect> element_crop_rect(const CropRect& b, float scale, std::uint32_t fw,
                                           std::uint32_t fh) {
  const double s = scale;
  const std::uint32_t left = saturate(std::floor(b.x * s));
  const std::uint32_t top = saturate(std::floor(b.y * s));
  const std::uint32_t right =
      std::min(saturate(std::ceil((static_cast<double>(b.x) + b.width) * s)), fw);
  const std::uint32_t bottom =
      std::min(saturate(std::ceil((static_cast<double>(b.y) + b.height) * s)), fh);
  if (right <= left || bottom <= top) return std::nullopt;
  return PixelRect{left, top, right - left, bottom - top};
}

// `rect` must already lie inside the frame, since the copy does not check it.
std::vector<std::uint8_t> crop_pixels(std::span<const std::uint8_t> frame, std::uint32_t fw,
                                      const PixelRect& rect) {
  std::vector<std::uint8_t> out(std::size_t{rect.w} * rect.h * 4);
  blit(frame, fw, rect.x, rect.y, out, rect.w, 0, 0, rect.w, rect.h);
  return out;
}

std::pair<std::uint32_t, std::uint32_t> strip_cell_size(std::span<const PixelRect> rects,
                                                        std::uint32_t gap, std::uint32_t fw,
                                                        std::uint32_t fh) {
  // Without rectangles a cell is the whole frame; returning here also keeps size() - 1 below from
  // wrapping.
  if (rects.empty()) return {fw, fh};
  // Gaps lie between crops, not after the last: crops of 100 × 40 and 80 × 30 with gap 8 make a
  // cell of 100 × 78.
  std::uint32_t width = 0, height = gap * static_cast<std::uint32_t>(rects.size() - 1);
  for (const PixelRect& r : rects) {
    width = std::max(width, r.w);
    height += r.h;
  }
  return {width, height};
}

kiv::Result<std::vector<std::uint8_t>> stack_crops(std::span<const std::uint8_t> frame,
                                                   std::uint32_t fw, std::uint32_t fh,
                                                   std::span<const PixelRect> rects,
                                                   std::uint32_t gap) {
  if (rects.empty()) return std::vector<std::uint8_t>(frame.begin(), frame.end());
  // The sums are taken in 64 bits, so a saturated position or size cannot wrap round and pass the
  // check.
  for (const PixelRect& r : rects)
    if (std::uint64_t{r.x} + r.w > fw || std::uint64_t{r.y} + r.h > fh)
      return kiv::fail(kiv::ErrorKind::invalid_input, "--crop outside the frame");
  const auto [width, height] = strip_cell_size(rects, gap, fw, fh);
  std::vector<std::uint8_t> cell = grey_image(width, height);
  std::uint32_t y = 0;
  for (const PixelRect& r : rects) {
    // Crops are aligned left; one narrower than the cell leaves grey to its right.
    blit(frame, fw, r.x, r.y, cell, width, 0, y, r.w, r.h);
    y += r.h + gap;
  }
  return cell;
}

std::optional<StripSheet> strip_sheet(std::span<const std::vector<std::uint8_t>> cells,
                                      std::uint32_t cell_width, std::uint32_t cell_height,
                                      std::uint64_t columns_asked, std::uint32_t gap) {
  if (cells.empty()) return std::nullopt;
  // At least one column, at most one per cell. The clamp is done in 64 bits, before narrowing, so
  // a huge request is not cut to a wrong small number.
  const auto columns = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(cells.size(), std::max<std::uint64_t>(columns_asked, 1)));
  // Rounds up: 5 cells in 2 columns need (5 + 1) / 2 = 3 rows. With cells of 100 × 50 and gap 8
  // the sheet is 208 × 166, and the last cell starts at (0, 116).
  const auto rows = static_cast<std::uint32_t>((cells.size() + columns - 1) / columns);
  StripSheet sheet;
  sheet.width = cell_width * columns + gap * (columns - 1);
  sheet.height = cell_height * rows + gap * (rows - 1);
  sheet.pixels = grey_image(sheet.width, sheet.height);
  for (std::size_t k = 0; k < cells.size(); ++k) {
    const auto column = static_cast<std::uint32_t>(k % columns);
    const auto row = static_cast<std::uint32_t>(k / columns);
    // Each cell must hold exactly cell_width × cell_height pixels, as the copy takes its row
    // length from there.
    blit(cells[k], cell_width, 0, 0, sheet.pixels, sheet.width, (cell_width + gap) * column,
         (cell_height + gap) * row, cell_width, cell_height);
  }
  return sheet;
}

void write_strip(const std::filesystem::path& path,
                 std::span<const std::vector<std::uint8_t>> cells, std::uint32_t fw,
                 std::uint32_t fh, std::span<const PixelRect> rects, std::uint32_t gap,
                 std::uint64_t columns) {
  const auto [cell_width, cell_height] = strip_cell_size(rects, gap, fw, fh);
  const auto sheet = strip_sheet(cells, cell_width, cell_height, columns, gap);
  // With no cells there is no sheet, and no file is written.
  if (!sheet) return;
  if (auto written = write_png_file(path, sheet->width, sheet->height, sheet->pixels); !written)
    exit_with_file_error(path.string(), written.error().message);
}

}  // namespace oskel
