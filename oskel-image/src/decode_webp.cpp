/*
 * Reads a WebP's size from its header, checks it against the limits, and only then allocates and
 * lets libwebp decode straight into the result.
 */
#include <webp/decode.h>

#include <cstring>

#include "decode_formats.h"

namespace oskel {

kiv::Result<RgbaImage> decode_webp(std::span<const std::uint8_t> bytes) {
  int w = 0, h = 0;
  if (!WebPGetInfo(bytes.data(), bytes.size(), &w, &h))
    return kiv::fail(kiv::ErrorKind::parse, "WebP: not a valid WebP image");
  KIV_TRY(check_decode_limits(std::uint64_t(w), std::uint64_t(h)));
  RgbaImage out{std::uint32_t(w), std::uint32_t(h),
                std::vector<std::uint8_t>(std::size_t(w) * h * 4)};
  // The last argument is the bytes in a row: rows are packed, four bytes a pixel.
  if (!WebPDecodeRGBAInto(bytes.data(), bytes.size(), out.bytes.data(), out.bytes.size(), w * 4))
    return kiv::fail(kiv::ErrorKind::parse, "WebP: the image data is damaged");
  return out;
}

}  // namespace oskel
