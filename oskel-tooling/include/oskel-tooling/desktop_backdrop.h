#pragma once
// The picture behind the windows of a "--desktop" run: a PNG cropped
// around its centre to the output's aspect ratio, scaled to the output's
// pixels with a Catmull-Rom filter and composited over black.

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace oskel {

inline constexpr std::uint32_t kMaxBackdropSide = 16384;

struct Rgba8 {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width × height × 4
};

struct BackdropCrop {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const BackdropCrop&) const = default;
};

// The centred part of an iw × ih image with the aspect ratio of W × H.
BackdropCrop backdrop_crop(std::uint32_t iw, std::uint32_t ih, std::uint32_t W, std::uint32_t H);

// Separable Catmull-Rom resampling of straight 8-bit RGBA.
Rgba8 resize_catmull_rom(const Rgba8& image, std::uint32_t width, std::uint32_t height);

// Every pixel composited over black: colour × alpha ÷ 255 (rounded down),
// alpha 255.
void premultiply_opaque(std::vector<std::uint8_t>& pixels);

// The backdrop for an output of W × H pixels. Errors are the run's
// closing message: the path, ": " and what went wrong.
kiv::Result<Rgba8> prepare_backdrop(const std::string& path, std::uint32_t W, std::uint32_t H);

// The output's pixels must fit in memory: "W x H pixels is too large".
kiv::Result<std::uint64_t> output_byte_size(std::uint64_t W, std::uint64_t H);

}  // namespace oskel
