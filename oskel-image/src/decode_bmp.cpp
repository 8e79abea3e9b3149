// Windows bitmaps: the BMP file and the device-independent bitmap inside
// ICO entries. Headers of 40 bytes and their later extensions (52, 56, 108,
// 124), 1/4/8 bits through a palette, 16/24/32 bits direct or through
// channel masks, bottom-up or top-down rows; no run-length compression.
// Every offset is checked against the data before it is read.

#include <bit>
#include <string>

#include "decode_formats.h"

namespace oskel {
namespace {

constexpr std::uint32_t kBiRgb = 0, kBiBitfields = 3, kBiAlphaBitfields = 6;

std::uint16_t le16(const std::uint8_t* p) {
  return std::uint16_t(p[0] | p[1] << 8);
}
std::uint32_t le32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}

kiv::Error bmp_error(std::string text) {
  return {kiv::ErrorKind::parse, "BMP: " + std::move(text)};
}

// One channel of a packed pixel: where its bits are and how to widen them
// to eight.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t max = 0;

  std::uint8_t of(std::uint32_t pixel) const {
    if (!mask) return 0;
    const std::uint64_t value = (pixel & mask) >> shift;
    return std::uint8_t((value * 255 + max / 2) / max);
  }
};

kiv::Result<Channel> channel(std::uint32_t mask) {
  if (!mask) return Channel{};
  const int shift = std::countr_zero(mask);
  const std::uint32_t bits = mask >> shift;
  // Only one run of set bits makes sense as a channel.
  if ((bits & (bits + 1)) != 0)
    return std::unexpected(bmp_error("a channel mask is not contiguous"));
  return Channel{mask, shift, std::uint64_t(bits)};
}

struct Layout {
  std::uint32_t width = 0, height = 0;
  bool top_down = false;
  std::uint16_t bits = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t header_size = 0;
  std::uint32_t colours_used = 0;
};

kiv::Result<Layout> read_layout(std::span<const std::uint8_t> dib, bool icon) {
  if (dib.size() < 4) return std::unexpected(bmp_error("the header is truncated"));
  Layout l;
  l.header_size = le32(dib.data());
  if (l.header_size == 12)
    return std::unexpected(bmp_error("the old 12-byte header is not supported"));
  if (l.header_size != 40 && l.header_size != 52 && l.header_size != 56 && l.header_size != 108 &&
      l.header_size != 124)
    return std::unexpected(bmp_error("unknown header size " + std::to_string(l.header_size)));
  if (dib.size() < l.header_size) return std::unexpected(bmp_error("the header is truncated"));
  const auto width = std::int32_t(le32(dib.data() + 4));
  auto height = std::int64_t(std::int32_t(le32(dib.data() + 8)));
  if (le16(dib.data() + 12) != 1) return std::unexpected(bmp_error("the plane count is not 1"));
  l.bits = le16(dib.data() + 14);
  l.compression = le32(dib.data() + 16);
  l.colours_used = le32(dib.data() + 32);
  // An icon's bitmap counts its colour rows and its mask rows together.
  if (icon) {
    if (height <= 0 || height % 2 != 0)
      return std::unexpected(bmp_error("an icon bitmap's height is not twice its own"));
    height /= 2;
  }
  l.top_down = height < 0;
  if (width <= 0 || height == 0) return std::unexpected(bmp_error("the size is empty"));
  l.width = std::uint32_t(width);
  l.height = std::uint32_t(height < 0 ? -height : height);
  KIV_TRY(check_decode_limits(l.width, l.height));
  switch (l.bits) {
    case 1:
    case 4:
    case 8:
    case 24:
      if (l.compression != kBiRgb)
        return std::unexpected(
            bmp_error("compression " + std::to_string(l.compression) + " is not supported"));
      break;
    case 16:
    case 32:
      if (l.compression != kBiRgb && l.compression != kBiBitfields &&
          l.compression != kBiAlphaBitfields)
        return std::unexpected(
            bmp_error("compression " + std::to_string(l.compression) + " is not supported"));
      break;
    default:
      return std::unexpected(bmp_error(std::to_string(l.bits) + " bits a pixel is not supported"));
  }
  return l;
}

std::uint64_t row_bytes(std::uint32_t width, std::uint16_t bits) {
  return (std::uint64_t(width) * bits + 31) / 32 * 4;
}

}  // namespace

kiv::Result<RgbaImage> decode_dib(std::span<const std::uint8_t> dib,
                                  std::optional<std::uint64_t> pixel_offset, bool icon) {
  const Layout l = KIV_TRY(read_layout(dib, icon));
  std::uint64_t at = l.header_size;

  // Masks follow a 40-byte header; later headers hold them.
  std::uint32_t masks[4] = {0, 0, 0, 0};
  const bool masked = l.compression == kBiBitfields || l.compression == kBiAlphaBitfields;
  if (masked && l.header_size == 40) {
    // The masks follow the header.
    const int count = l.compression == kBiAlphaBitfields ? 4 : 3;
    if (dib.size() < at + 4u * count) return std::unexpected(bmp_error("the masks are truncated"));
    for (int i = 0; i < count; ++i) masks[i] = le32(dib.data() + 40 + 4 * i);
    at += 4u * count;
  } else if (masked) {
    // Later headers hold them at the same place; alpha from 56 bytes on.
    for (int i = 0; i < 3; ++i) masks[i] = le32(dib.data() + 40 + 4 * i);
    if (l.header_size >= 56) masks[3] = le32(dib.data() + 52);
  } else if (l.bits == 16) {
    masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  } else if (l.bits == 32) {
    masks[0] = 0x00FF0000, masks[1] = 0x0000FF00, masks[2] = 0x000000FF;
    // A plain 32-bit bitmap file keeps its fourth byte unused; an icon's is
    // its alpha.
    if (icon) masks[3] = 0xFF000000;
  }
  Channel channels[4];
  for (int i = 0; i < 4; ++i) channels[i] = KIV_TRY(channel(masks[i]));

  std::vector<std::uint8_t> palette;  // B, G, R, unused
  if (l.bits <= 8) {
    const std::uint32_t most = 1u << l.bits;
    const std::uint32_t count = l.colours_used ? l.colours_used : most;
    if (count > most) return std::unexpected(bmp_error("the palette is larger than the bit depth"));
    if (dib.size() < at + std::uint64_t(count) * 4)
      return std::unexpected(bmp_error("the palette is truncated"));
    palette.assign(dib.begin() + std::ptrdiff_t(at), dib.begin() + std::ptrdiff_t(at + count * 4));
    at += std::uint64_t(count) * 4;
  }
  if (pixel_offset) at = *pixel_offset;

  const std::uint64_t stride = row_bytes(l.width, l.bits);
  if (at > dib.size() || stride * l.height > dib.size() - at)
    return std::unexpected(bmp_error("the pixel data is truncated"));
  const std::uint64_t mask_at = at + stride * l.height;
  const std::uint64_t mask_stride = row_bytes(l.width, 1);
  const bool has_mask =
      icon && mask_at <= dib.size() && mask_stride * l.height <= dib.size() - mask_at;
  // Without alpha of its own an icon is shaped by its mask alone.
  if (icon && !masks[3] && !has_mask)
    return std::unexpected(bmp_error("the icon mask is truncated"));

  RgbaImage out{l.width, l.height, std::vector<std::uint8_t>(std::size_t(l.width) * l.height * 4)};
  bool any_alpha = false;
  for (std::uint32_t y = 0; y < l.height; ++y) {
    const std::uint32_t stored = l.top_down ? y : l.height - 1 - y;
    const std::uint8_t* row = dib.data() + at + stored * stride;
    std::uint8_t* dst = out.bytes.data() + std::size_t(y) * l.width * 4;
    for (std::uint32_t x = 0; x < l.width; ++x, dst += 4) {
      if (l.bits <= 8) {
        const std::uint32_t bit = x * l.bits;
        const std::uint32_t index = (row[bit / 8] >> (8 - l.bits - bit % 8)) & ((1u << l.bits) - 1);
        if (index >= palette.size() / 4)
          return std::unexpected(bmp_error("a pixel names a colour past the palette"));
        dst[0] = palette[index * 4 + 2], dst[1] = palette[index * 4 + 1];
        dst[2] = palette[index * 4], dst[3] = 255;
      } else if (l.bits == 24) {
        dst[0] = row[x * 3 + 2], dst[1] = row[x * 3 + 1], dst[2] = row[x * 3], dst[3] = 255;
      } else {
        const std::uint32_t pixel =
            l.bits == 16 ? le16(row + x * 2) : le32(row + std::size_t(x) * 4);
        for (int c = 0; c < 3; ++c) dst[c] = channels[c].of(pixel);
        dst[3] = masks[3] ? channels[3].of(pixel) : 255;
        any_alpha = any_alpha || (masks[3] && dst[3] != 0);
      }
    }
  }
  // Alpha that is zero everywhere was never written: such bitmaps are
  // opaque, and icons among them are shaped by their mask.
  if (masks[3] && !any_alpha)
    for (std::size_t i = 3; i < out.bytes.size(); i += 4) out.bytes[i] = 255;
  if (icon && has_mask && (!masks[3] || !any_alpha)) {
    for (std::uint32_t y = 0; y < l.height; ++y) {
      const std::uint32_t stored = l.top_down ? y : l.height - 1 - y;
      const std::uint8_t* row = dib.data() + mask_at + stored * mask_stride;
      std::uint8_t* dst = out.bytes.data() + std::size_t(y) * l.width * 4;
      for (std::uint32_t x = 0; x < l.width; ++x)
        dst[x * 4 + 3] = (row[x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
    }
  }
  return out;
}

kiv::Result<RgbaImage> decode_bmp(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 14 || bytes[0] != 'B' || bytes[1] != 'M')
    return std::unexpected(bmp_error("the file header is truncated"));
  const std::uint32_t offset = le32(bytes.data() + 10);
  if (offset < 14 + 40)
    return std::unexpected(bmp_error("the pixel data offset is inside the header"));
  return decode_dib(bytes.subspan(14), std::uint64_t(offset) - 14, false);
}

}  // namespace oskel
