#pragma once
// Decoded images as the framework keeps them: a chain of resolution levels
// from full size down to 1 × 1, each pixel premultiplied in linear light and
// stored sRGB-encoded, so the renderer can sample a level near the wanted
// size instead of the full picture.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/result.h"
#include "oskel-render/pixels.h"

namespace oskel {

// Straight-alpha sRGB RGBA8, rows top to bottom.
struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;
};

// Width and height 1..8192 and exactly width × height × 4 bytes, else an
// invalid-input error.
kiv::Result<LevelList> build_image_levels(std::uint32_t width, std::uint32_t height,
                                          const std::vector<std::uint8_t>& bytes);

// Finishes one averaged pixel (premultiplied linear sums over `weight`) and
// appends its four bytes.
void push_level_pixel(std::vector<std::uint8_t>& level, const float sums[4], float weight);

}  // namespace oskel
