#pragma once
// Encoded image files to levels: SVG (by content), Apple ICNS containers
// (their largest PNG), PNG, JPEG (Exif orientation applied), WebP, BMP and
// ICO (its largest image), the format told by its signature. Decoders run with limits of 8192
// pixels a side and 256 MiB of decoded pixels, checked before any pixel is decoded.

#include <cstdint>
#include <span>

#include "base/result.h"
#include "oskel-image/image_levels.h"

namespace oskel {

inline constexpr std::uint64_t kMaxDecodedBytes = 268'435'456;

// Raster data to straight-alpha RGBA8, orientation applied; no SVG, no ICNS.
kiv::Result<RgbaImage> decode_raster(std::span<const std::uint8_t> bytes);

kiv::Result<LevelList> decode_encoded_image(std::span<const std::uint8_t> bytes);

}  // namespace oskel
