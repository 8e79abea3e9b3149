/*
 * Accepts a byte buffer as a clipboard image from its PNG header alone, without decoding any
 * pixels.
 */
#include "oskel-platform/clipboard_records.h"

#include <algorithm>

namespace oskel {

namespace {

uint32_t big_endian_u32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 |
         uint32_t{bytes[at + 3]};
}

}  // namespace

std::optional<ClipboardImage> clipboard_image_from_png(std::vector<std::uint8_t> png) {
  static constexpr std::uint8_t kSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  // The last header field read below is the height at bytes 20 to 23, so 24 bytes is the least
  // that keeps the indexing in range.
  if (png.size() < 24 || png.size() > MAX_IMAGE_BYTES) return std::nullopt;
  if (!std::equal(std::begin(kSignature), std::end(kSignature), png.begin())) return std::nullopt;
  if (!std::equal(png.begin() + 12, png.begin() + 16, "IHDR")) return std::nullopt;
  uint32_t width = big_endian_u32(png, 16), height = big_endian_u32(png, 20);
  // Multiplied in 64 bits because 65536 by 65536 would wrap to 0 in 32 bits and pass. 8192 by 8192
  // is exactly the limit and is accepted.
  if (width == 0 || height == 0 || uint64_t{width} * height > 67'108'864) return std::nullopt;
  return ClipboardImage{std::make_shared<const std::vector<std::uint8_t>>(std::move(png)), width,
                        height};
}

}  // namespace oskel
