#pragma once
// Frame images as files: 8-bit RGBA PNGs (straight alpha, rows top to bottom)
// tagged sRGB, so image viewers show the colours the window showed.

#include <cstdint>
#include <filesystem>
#include <span>

#include "base/result.h"

namespace oskel {

// Writes `pixels` (width × height × 4 bytes) to `path`, creating or
// truncating it; folders are not created. The error is the file system's or
// the encoder's text.
kiv::Result<void> write_png_file(const std::filesystem::path& path, std::uint32_t width,
                                 std::uint32_t height, std::span<const std::uint8_t> pixels);

}  // namespace oskel
