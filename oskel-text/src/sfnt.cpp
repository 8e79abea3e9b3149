/*
 * Locates a font within an sfnt file or collection, then a table within that font.
 * sfnt_font_offset supplies the offset sfnt_table needs, and unreadable data gives an empty
 * result.
 */
#include "oskel-text/sfnt.h"

namespace oskel {

namespace {

bool is_font_version(uint32_t v) {
  return v == 0x00010000u || v == font_tag("OTTO") || v == font_tag("true");
}

}  // namespace

std::optional<uint32_t> sfnt_font_offset(ByteView file, uint32_t index) {
  auto tag = file.u32(0);
  if (!tag) return std::nullopt;
  uint32_t offset = 0;
  if (*tag == font_tag("ttcf")) {
    auto count = file.u32(8);
    if (!count || index >= *count) return std::nullopt;
    // Offsets are 4 bytes each from byte 12, so index 2 is read at byte 20.
    auto at = file.u32(12 + 4ull * index);
    if (!at) return std::nullopt;
    offset = *at;
  } else if (!is_font_version(*tag) || index != 0) {
    return std::nullopt;
  }
  auto version = file.u32(offset);
  if (!version || !is_font_version(*version)) return std::nullopt;
  return offset;
}

std::optional<ByteView> sfnt_table(ByteView file, uint32_t font_offset, uint32_t tag) {
  auto count = file.u16(font_offset + 4ull);
  if (!count || *count == 0) return std::nullopt;
  uint64_t records = font_offset + 12ull;
  // One check covers the whole directory, so the reads dereferenced in the loop stay within the
  // file.
  if (!file.has(records, 16ull * *count)) return std::nullopt;
  uint32_t lo = 0, hi = *count;
  // The binary search relies on records sorted by tag.
  while (lo < hi) {
    uint32_t mid = lo + (hi - lo) / 2;
    uint64_t rec = records + 16ull * mid;
    uint32_t t = *file.u32(rec);
    if (t == tag) {
      uint32_t off = *file.u32(rec + 8), len = *file.u32(rec + 12);
      return file.sub(off, len);
    }
    if (t < tag)
      lo = mid + 1;
    else
      hi = mid;
  }
  return std::nullopt;
}

}  // namespace oskel
