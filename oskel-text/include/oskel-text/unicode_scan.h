#pragma once
// UTF-8 walking for the text engine: code points with their byte offsets,
// invalid bytes read as U+FFFD one byte at a time.

#include <cstdint>
#include <string_view>

namespace oskel {

// The code point at byte `at` and its encoded length.
inline uint32_t decode_codepoint(std::string_view s, uint32_t at, uint32_t* length) {
  auto byte = [&](uint32_t i) { return uint8_t(s[i]); };
  uint8_t b0 = byte(at);
  *length = 1;
  if (b0 < 0x80) return b0;
  int n = b0 >= 0xf0 && b0 < 0xf5 ? 4 : b0 >= 0xe0 ? 3 : b0 >= 0xc2 && b0 < 0xe0 ? 2 : 0;
  if (n == 0 || at + n > s.size()) return 0xfffd;
  uint32_t cp = b0 & (0x7f >> n);
  for (int i = 1; i < n; ++i) {
    uint8_t b = byte(at + i);
    if ((b & 0xc0) != 0x80) return 0xfffd;
    cp = (cp << 6) | (b & 0x3f);
  }
  if ((n == 3 && (cp < 0x800 || (cp >= 0xd800 && cp < 0xe000))) ||
      (n == 4 && (cp < 0x10000 || cp > 0x10ffff)))
    return 0xfffd;
  *length = uint32_t(n);
  return cp;
}

inline uint32_t decode_codepoint_at(std::string_view s, uint32_t at) {
  if (at >= s.size()) return 0;
  uint32_t len;
  return decode_codepoint(s, at, &len);
}

// fn(code point, byte offset, byte length) for each code point in order.
template <class Fn>
void for_each_codepoint(std::string_view s, Fn&& fn) {
  uint32_t at = 0;
  while (at < s.size()) {
    uint32_t len;
    uint32_t cp = decode_codepoint(s, at, &len);
    fn(cp, at, len);
    at += len;
  }
}

inline bool is_rtl_codepoint(uint32_t cp) {
  return (cp >= 0x0590 && cp <= 0x08ff) || (cp >= 0xfb1d && cp <= 0xfdff) ||
         (cp >= 0xfe70 && cp <= 0xfeff) || (cp >= 0x10800 && cp <= 0x10fff) ||
         (cp >= 0x1e800 && cp <= 0x1efff) || cp == 0x200f || cp == 0x202b || cp == 0x202e ||
         cp == 0x2067;
}

inline bool has_rtl_codepoint(std::string_view s) {
  bool any = false;
  for (size_t i = 0; i < s.size() && !any; ++i) {
    if (uint8_t(s[i]) < 0x80) continue;
    uint32_t len;
    any = is_rtl_codepoint(decode_codepoint(s, uint32_t(i), &len));
  }
  return any;
}

}  // namespace oskel
