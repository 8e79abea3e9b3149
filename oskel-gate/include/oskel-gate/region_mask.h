#pragma once
// What explains a colour change in each 12-point cell of one frame: the
// region checks drop a changed cell whose explanation bit is set.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "oskel-gate/recording.h"

namespace oskel {

namespace mask_bit {
// Looping, in steady motion, changing its text, or flagged; or masked.
inline constexpr std::uint8_t busy = 0x01;
inline constexpr std::uint8_t flash_allowed = 0x02;
inline constexpr std::uint8_t snap_allowed = 0x04;
inline constexpr std::uint8_t twice_allowed = 0x08;
// Moved, resized, rescaled, faded, appeared, vanished or repainted.
inline constexpr std::uint8_t moved = 0x10;
}  // namespace mask_bit

// One byte per raster cell, row-major like the raster.
struct RegionMask {
  std::uint64_t width = 0, height = 0;
  std::vector<std::uint8_t> cells;

  // Sets `bit` in every cell the rectangle (points) grown by `grow` touches;
  // a rectangle with neither width nor height marks nothing.
  void mark(const Rect4& r, float grow, std::uint8_t bit);
  std::uint8_t at(std::uint64_t column, std::uint64_t row) const {
    return cells[row * width + column];
  }
};

// The explanations of frame `t`, over the grid of the recording's first
// raster (empty without rasters); `looping` holds node indexes.
RegionMask region_mask(const GateRecording& rec, const std::unordered_set<std::uint64_t>& looping,
                       std::uint64_t t);

}  // namespace oskel
