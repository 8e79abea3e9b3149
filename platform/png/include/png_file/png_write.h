#pragma once
// 8-bit PNG files from pixels in memory, rows top to bottom.

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace kiv::png {

enum class PngChannels : std::uint8_t { rgb = 3, rgba = 4 };

struct PngImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  PngChannels channels = PngChannels::rgba;
  std::span<const std::uint8_t> pixels;  // width × height × channels bytes
  // Tags the file as sRGB so that viewers show the colours as they were.
  bool srgb = false;
};

// Writes the image to `path`, creating or truncating it; folders are not
// created. An empty image has no PNG form and is refused. The error is the
// file system's or the encoder's text.
kiv::Result<void> write_png(const std::filesystem::path& path, const PngImage& image);

}  // namespace kiv::png
