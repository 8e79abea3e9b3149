/*
 * Picks a decoder by content and turns the result into resolution levels. decode_encoded_image
 * tries SVG first, then unwraps an ICNS container to its largest PNG, and passes what remains to
 * decode_raster, which goes by the signature.
 */
#include "oskel-image/decode.h"

#include "decode_formats.h"
#include "oskel-image/svg.h"

namespace oskel {
namespace {

// Reads four bytes, most significant first: 00 00 01 00 is 256. The caller must have checked that
// they exist.
std::uint32_t be32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// The largest PNG an ICNS container holds (the first of equal areas).
kiv::Result<std::span<const std::uint8_t>> icns_png(std::span<const std::uint8_t> data) {
  static constexpr std::uint8_t kPng[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
  auto invalid = [] {
    return kiv::fail(kiv::ErrorKind::parse,
                     "invalid ICNS container or no supported PNG representation");
  };
  // The header's length field must equal the data's size exactly, and a header without entries is
  // invalid.
  if (data.size() < 8 || be32(&data[4]) != data.size() || data.size() < 9) return invalid();
  std::span<const std::uint8_t> best;
  std::uint64_t best_area = 0;
  std::size_t at = 8;
  while (at < data.size()) {
    if (data.size() - at < 8) return invalid();
    const std::uint32_t length = be32(&data[at + 4]);
    // An entry's length includes its own 8-byte header. The lower bound keeps the loop moving
    // forward and the upper one keeps the entry inside the data.
    if (length < 8 || length > data.size() - at) return invalid();
    const auto entry = data.subspan(at + 8, length - 8);
    // 32 bytes less the header leave 24, just enough for the PNG width at offset 16 and height at
    // offset 20. Entries in other formats are skipped.
    if (length >= 32 && std::equal(kPng, kPng + 8, entry.begin())) {
      const std::uint32_t w = be32(&entry[16]), h = be32(&entry[20]);
      if (w <= kMaxImageSide && h <= kMaxImageSide && std::uint64_t(w) * h > best_area) {
        // A view into the container, not a copy, so the result lives only as long as `data`.
        best = entry;
        best_area = std::uint64_t(w) * h;
      }
    }
    at += length;
  }
  if (best.empty()) return invalid();
  return best;
}

}  // namespace

kiv::Result<RgbaImage> decode_raster(std::span<const std::uint8_t> bytes) {
  switch (sniff_raster(bytes)) {
    case RasterFormat::png:
      return decode_png(bytes);
    case RasterFormat::jpeg:
      return decode_jpeg(bytes);
    case RasterFormat::webp:
      return decode_webp(bytes);
    case RasterFormat::bmp:
      return decode_bmp(bytes);
    case RasterFormat::ico:
      return decode_ico(bytes);
    case RasterFormat::unknown:
      break;
  }
  return kiv::fail(kiv::ErrorKind::unsupported, "the image format could not be determined");
}

kiv::Result<LevelList> decode_encoded_image(std::span<const std::uint8_t> bytes) {
  if (looks_like_svg(bytes)) {
    const RgbaImage image = KIV_TRY(rasterize_svg(bytes, 0));
    return build_image_levels(image.width, image.height, image.bytes);
  }
  if (bytes.size() >= 4 &&
      std::string_view(reinterpret_cast<const char*>(bytes.data()), 4) == "icns")
    bytes = KIV_TRY(icns_png(bytes));
  const RgbaImage image = KIV_TRY(decode_raster(bytes));
  return build_image_levels(image.width, image.height, image.bytes);
}

}  // namespace oskel
