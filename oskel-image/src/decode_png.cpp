/*
 * Tells raster formats apart by their first bytes, holds the size check the decoders share, and
 * reads PNGs through libpng's simplified API. decode_png checks the limits between the two read
 * steps, when the size is known but no pixel memory has been taken.
 */
#include <png.h>

#include <cstring>
#include <string>

#include "decode_formats.h"
#include "oskel-image/decode.h"

namespace oskel {

RasterFormat sniff_raster(std::span<const std::uint8_t> b) {
  static constexpr std::uint8_t kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  if (b.size() >= 8 && std::memcmp(b.data(), kPng, 8) == 0) return RasterFormat::png;
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return RasterFormat::jpeg;
  // Bytes 4 to 7 hold the RIFF length, which differs from file to file, so they are not compared.
  if (b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 &&
      std::memcmp(b.data() + 8, "WEBP", 4) == 0)
    return RasterFormat::webp;
  if (b.size() >= 2 && b[0] == 'B' && b[1] == 'M') return RasterFormat::bmp;
  if (b.size() >= 6 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0 && (b[4] | b[5]) != 0)
    return RasterFormat::ico;
  return RasterFormat::unknown;
}

kiv::Result<void> check_decode_limits(std::uint64_t width, std::uint64_t height) {
  // The sides are tested first, so the product cannot overflow. An 8192 by 8192 image needs
  // exactly 256 MiB and passes.
  if (width > kMaxImageSide || height > kMaxImageSide || width * height * 4 > kMaxDecodedBytes)
    return kiv::fail(kiv::ErrorKind::invalid_input,
                     "The image is too large: " + std::to_string(width) + "x" +
                         std::to_string(height) + " exceeds the decoding limits");
  return {};
}

kiv::Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    std::string text = image.message;
    png_image_free(&image);
    return kiv::fail(kiv::ErrorKind::parse, "PNG: " + text);
  }
  if (auto limits = check_decode_limits(image.width, image.height); !limits) {
    // The begin step left reader state in image that the finish step would have released.
    png_image_free(&image);
    return std::unexpected(limits.error());
  }
  // Must come before PNG_IMAGE_SIZE, which works out the bytes from the format.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  if (!png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr)) {
    std::string text = image.message;
    png_image_free(&image);
    return kiv::fail(kiv::ErrorKind::parse, "PNG: " + text);
  }
  return out;
}

}  // namespace oskel
