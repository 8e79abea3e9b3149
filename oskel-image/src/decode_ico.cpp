// Windows icons: the directory's largest entry, stored as PNG or as a
// bitmap with its transparency mask.

#include <cstring>
#include <string>

#include "decode_formats.h"

namespace oskel {
namespace {

std::uint16_t le16(const std::uint8_t* p) {
  return std::uint16_t(p[0] | p[1] << 8);
}
// Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more never lands in
// the sign bit of an int.
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

kiv::Error ico_error(std::string text) {
  return {kiv::ErrorKind::parse, "ICO: " + std::move(text)};
}

}  // namespace

kiv::Result<RgbaImage> decode_ico(std::span<const std::uint8_t> bytes) {
  // Type 1 is an icon; cursor files carry 2 in the same field and are refused here.
  if (bytes.size() < 6 || le16(bytes.data()) != 0 || le16(bytes.data() + 2) != 1)
    return std::unexpected(ico_error("not an icon file"));
  const std::uint16_t count = le16(bytes.data() + 4);
  if (count == 0) return std::unexpected(ico_error("the icon holds no images"));
  if (bytes.size() < 6 + std::size_t(count) * 16)
    return std::unexpected(ico_error("the directory is truncated"));

  // The largest by the directory's size (0 stands for 256), then the
  // deepest colour, then the first.
  std::size_t best = 0;
  std::uint64_t best_area = 0;
  std::uint16_t best_bits = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = bytes.data() + 6 + i * 16;
    const std::uint64_t w = entry[0] ? entry[0] : 256, h = entry[1] ? entry[1] : 256;
    const std::uint16_t bits = le16(entry + 6);
    // Strict comparisons keep the first of equal entries. Given 48x48 at 32 bits, 0x0 at 8 and 0x0
    // at 32, the areas are 2304, 65536 and 65536, so the second replaces the first and the third
    // wins on depth.
    if (i == 0 || w * h > best_area || (w * h == best_area && bits > best_bits)) {
      best = i;
      best_area = w * h;
      best_bits = bits;
    }
  }
  const std::uint8_t* entry = bytes.data() + 6 + best * 16;
  const std::uint64_t size = le32(entry + 8), offset = le32(entry + 12);
  // The offset is tested first so that the subtraction cannot wrap.
  if (size == 0 || offset > bytes.size() || size > bytes.size() - offset)
    return std::unexpected(ico_error("an image lies past the end of the file"));
  const auto payload = bytes.subspan(std::size_t(offset), std::size_t(size));
  if (sniff_raster(payload) == RasterFormat::png) return decode_png(payload);
  // With no pixel offset, decode_dib takes the pixels right after the header, masks and palette.
  return decode_dib(payload, std::nullopt, true);
}

}  // namespace oskel
