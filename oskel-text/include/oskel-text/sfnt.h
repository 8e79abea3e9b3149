#pragma once
// Bounds-checked reading of OpenType font files. Font files come from user
// folders, so every offset is checked against the bytes before it is used;
// a bad file gives "nothing found", never a read outside it.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace oskel {

constexpr uint32_t font_tag(std::string_view t) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) |
         (uint32_t(uint8_t(t[2])) << 8) | uint32_t(uint8_t(t[3]));
}

// A view of bytes with big-endian reads that fail instead of overrunning.
struct ByteView {
  std::span<const uint8_t> bytes;

  bool has(uint64_t offset, uint64_t length) const {
    return offset <= bytes.size() && length <= bytes.size() - offset;
  }
  std::optional<uint16_t> u16(uint64_t at) const {
    if (!has(at, 2)) return std::nullopt;
    return uint16_t((bytes[at] << 8) | bytes[at + 1]);
  }
  std::optional<int16_t> i16(uint64_t at) const {
    auto v = u16(at);
    if (!v) return std::nullopt;
    return int16_t(*v);
  }
  std::optional<uint32_t> u32(uint64_t at) const {
    if (!has(at, 4)) return std::nullopt;
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) |
           (uint32_t(bytes[at + 2]) << 8) | uint32_t(bytes[at + 3]);
  }
  // 16.16 fixed as f32.
  std::optional<float> fixed(uint64_t at) const {
    auto v = u32(at);
    if (!v) return std::nullopt;
    return float(int32_t(*v)) / 65536.0f;
  }
  std::optional<ByteView> sub(uint64_t offset, uint64_t length) const {
    if (!has(offset, length)) return std::nullopt;
    return ByteView{bytes.subspan(offset, length)};
  }
};

// The offset of font `index`'s table directory in a font file (a single font
// or a "ttcf" collection); nothing when the file or the index is not valid.
std::optional<uint32_t> sfnt_font_offset(ByteView file, uint32_t index);

// A table's bytes, found by binary search in the directory at `font_offset`.
std::optional<ByteView> sfnt_table(ByteView file, uint32_t font_offset, uint32_t tag);

}  // namespace oskel
