#pragma once
// One reader per raster format, each returning straight-alpha RGBA8 within
// the decoding limits (8192 a side, 256 MiB of pixels).

#include <cstdint>
#include <optional>
#include <span>

#include "base/result.h"
#include "oskel-image/image_levels.h"

namespace oskel {

enum class RasterFormat { unknown, png, jpeg, webp, bmp, ico };

RasterFormat sniff_raster(std::span<const std::uint8_t> bytes);

// The limit error when a w × h image is over the decoding limits.
kiv::Result<void> check_decode_limits(std::uint64_t width, std::uint64_t height);

kiv::Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes);
kiv::Result<RgbaImage> decode_jpeg(std::span<const std::uint8_t> bytes);
kiv::Result<RgbaImage> decode_webp(std::span<const std::uint8_t> bytes);
kiv::Result<RgbaImage> decode_bmp(std::span<const std::uint8_t> bytes);
// The largest image of an icon file.
kiv::Result<RgbaImage> decode_ico(std::span<const std::uint8_t> bytes);
// A bitmap without its file header: from a BMP file (`pixel_offset`
// counted from the header) or an icon entry (`icon`: the rows are followed
// by the transparency mask, and 32-bit pixels carry alpha).
kiv::Result<RgbaImage> decode_dib(std::span<const std::uint8_t> dib,
                                  std::optional<std::uint64_t> pixel_offset, bool icon);

// Exif orientation 1..8 as recorded, applied to an image (2..8 mirror and
// turn; anything else leaves it alone).
RgbaImage apply_orientation(RgbaImage image, int orientation);
// The orientation a JPEG's Exif block records, 1 when none.
int exif_orientation(std::span<const std::uint8_t> app1);

}  // namespace oskel
