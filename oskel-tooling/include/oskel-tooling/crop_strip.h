#pragma once
// Parts of frames and sheets of frames: "--crop x,y,w,h" rectangles stacked
// into one cell per sampled frame, element crops for snapshots, and the
// "--strip" contact sheet. Images are RGBA rows, 4 bytes a pixel, top to
// bottom; gaps and free space are opaque mid-grey.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "oskel-app/tooling_options.h"

namespace oskel {

struct PixelRect {
  std::uint32_t x = 0, y = 0, w = 0, h = 0;
  bool operator==(const PixelRect&) const = default;
};

// Each side times the scale, rounded (halves away from zero), saturated.
std::vector<PixelRect> crop_rects_to_pixels(std::span<const CropRect> rects, float scale);
// An element's bounds in points, rounded outwards and clamped to the frame;
// nothing when empty.
std::optional<PixelRect> element_crop_rect(const CropRect& bounds, float scale,
                                           std::uint32_t frame_width, std::uint32_t frame_height);
// The rectangle's pixels; it must lie inside the frame.
std::vector<std::uint8_t> crop_pixels(std::span<const std::uint8_t> frame,
                                      std::uint32_t frame_width, const PixelRect& rect);

// The size of a strip cell: the frame's without rectangles.
std::pair<std::uint32_t, std::uint32_t> strip_cell_size(std::span<const PixelRect> rects,
                                                        std::uint32_t gap,
                                                        std::uint32_t frame_width,
                                                        std::uint32_t frame_height);
// One strip cell: the rectangles stacked top to bottom, `gap` apart, or the
// whole frame. A rectangle outside the frame is "--crop outside the frame".
kiv::Result<std::vector<std::uint8_t>> stack_crops(std::span<const std::uint8_t> frame,
                                                   std::uint32_t frame_width,
                                                   std::uint32_t frame_height,
                                                   std::span<const PixelRect> rects,
                                                   std::uint32_t gap);

struct StripSheet {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
};
// Cells in rows of min(cells, columns), `gap` apart; nothing without cells.
std::optional<StripSheet> strip_sheet(std::span<const std::vector<std::uint8_t>> cells,
                                      std::uint32_t cell_width, std::uint32_t cell_height,
                                      std::uint64_t columns, std::uint32_t gap);
// Writes the contact sheet of `cells`, each made by `stack_crops` from a
// frame_width × frame_height frame and `rects`, in rows of at most `columns`;
// nothing without cells. A sheet that cannot be written ends the run with
// the path and the error (exit status 2), so this returns only on success.
void write_strip(const std::filesystem::path& path,
                 std::span<const std::vector<std::uint8_t>> cells, std::uint32_t frame_width,
                 std::uint32_t frame_height, std::span<const PixelRect> rects, std::uint32_t gap,
                 std::uint64_t columns);

}  // namespace oskel
