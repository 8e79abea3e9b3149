/*
 * Finds an image's pixel size by recognising the format from its opening bytes and reading the
 * size fields at that format's offsets. image_file_header_size loads the start of a file and
 * passes it to image_header_size, which reads the fixed layouts itself and hands JPEG and WebP to
 * their own functions. Lengths are checked before fields are read, so a header cut short gives no
 * size.
 */
#include "image_header/image_header_size.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>
#include <vector>

namespace kiv::image_header {

namespace {

// Enough for a JPEG whose frame header follows large metadata blocks.
constexpr std::size_t kHeadBytes = 64 * 1024;

std::uint32_t big_endian(std::span<const std::uint8_t> at, std::size_t n) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < n; ++i) value = value << 8 | at[i];
  return value;
}

std::uint32_t little_endian(std::span<const std::uint8_t> at, std::size_t n) {
  std::uint32_t value = 0;
  for (std::size_t i = n; i-- > 0;) value = value << 8 | at[i];
  return value;
}

bool starts_with(std::span<const std::uint8_t> head, std::size_t at, std::string_view magic) {
  return head.size() >= at + magic.size() &&
         std::equal(magic.begin(), magic.end(), head.begin() + static_cast<std::ptrdiff_t>(at),
                    [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

std::optional<PixelSize> jpeg_size(std::span<const std::uint8_t> head) {
  // Starts after the two-byte start marker. The bound keeps the size fields, at offsets 5 to 8 of
  // a segment, inside the data.
  for (std::size_t at = 2; at + 9 < head.size();) {
    if (head[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = head[at + 1];
    // A marker may be preceded by extra 0xFF fill bytes; step over one and look again.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    // Start-of-frame markers, leaving out the table and arithmetic ones.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // A frame header stores height before width, hence offset 7 first.
    if (frame)
      return PixelSize{big_endian(head.subspan(at + 7), 2), big_endian(head.subspan(at + 5), 2)};
    const std::uint32_t length = big_endian(head.subspan(at + 2), 2);
    if (length < 2) return std::nullopt;
    // The length counts its own two bytes but not the marker's: a segment at 2 with length 4 puts
    // the next at 8.
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<PixelSize> webp_size(std::span<const std::uint8_t> head) {
  // Only the low 14 bits are the size; the upper two hold a scaling hint.
  if (starts_with(head, 12, "VP8 ") && head.size() >= 30)
    return PixelSize{little_endian(head.subspan(26), 2) & 0x3FFF,
                     little_endian(head.subspan(28), 2) & 0x3FFF};
  if (starts_with(head, 12, "VP8L") && head.size() >= 25) {
    const std::uint32_t bits = little_endian(head.subspan(21), 4);
    // Both sizes are stored less one in adjoining 14-bit fields, so 299 means 300.
    return PixelSize{(bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1};
  }
  if (starts_with(head, 12, "VP8X") && head.size() >= 30)
    return PixelSize{little_endian(head.subspan(24), 3) + 1,
                     little_endian(head.subspan(27), 3) + 1};
  return std::nullopt;
}

}  // namespace

std::optional<PixelSize> image_header_size(std::span<const std::uint8_t> head) {
  if (starts_with(head, 0, "\x89PNG\r\n\x1a\n") && starts_with(head, 12, "IHDR") &&
      head.size() >= 24)
    return PixelSize{big_endian(head.subspan(16), 4), big_endian(head.subspan(20), 4)};
  if (head.size() >= 4 && head[0] == 0xFF && head[1] == 0xD8) return jpeg_size(head);
  if ((starts_with(head, 0, "GIF87a") || starts_with(head, 0, "GIF89a")) && head.size() >= 10)
    return PixelSize{little_endian(head.subspan(6), 2), little_endian(head.subspan(8), 2)};
  if (starts_with(head, 0, "BM") && head.size() >= 26) {
    // Rows stored top-down give a negative height.
    const auto height = static_cast<std::int32_t>(little_endian(head.subspan(22), 4));
    // Widened to 64 bits before negating, since the lowest 32-bit value has no positive
    // counterpart.
    return PixelSize{
        little_endian(head.subspan(18), 4),
        static_cast<std::uint32_t>(height < 0 ? -static_cast<std::int64_t>(height) : height)};
  }
  if (starts_with(head, 0, "RIFF") && starts_with(head, 8, "WEBP")) return webp_size(head);
  return std::nullopt;
}

std::optional<PixelSize> image_file_header_size(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> head(kHeadBytes);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  // Drops the unread tail, whose zeros would otherwise pass for file content.
  head.resize(static_cast<std::size_t>(in.gcount()));
  return image_header_size(head);
}

}  // namespace kiv::image_header
