/*
 * Splits UTF-8 text into code points that remember their place in the bytes, and wraps the shared
 * Unicode helpers for the speech rules.
 */
#include "unicode_text.h"

#include <unicode/uchar.h>

#include "base/utf8.h"
#include "kiv_unicode/code_points.h"

namespace kiv::speech::unicode {

std::vector<Char> decode(std::string_view text) {
  std::vector<Char> chars;
  chars.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Step step = decode_utf8_step(text.substr(at));
    chars.push_back(Char{step.code_point, at, step.length});
    // The next offset is this one plus the bytes consumed, so characters leave no gaps; a step of
    // length 0 would never end the loop.
    at += step.length;
  }
  return chars;
}

std::string encode(std::u32string_view text) {
  return ::kiv::unicode::to_utf8(text);
}

bool is_uppercase(char32_t c) {
  return u_isUUppercase(static_cast<UChar32>(c));
}

bool is_js_space(char32_t c) {
  if (c == 0xFEFF) return true;
  if (c == 0x85) return false;
  return is_white_space(c);
}

std::string lower_char(char32_t c) {
  std::string one;
  append_utf8(one, c);
  return ::kiv::unicode::to_lower(one);
}

std::string upper_char(char32_t c) {
  std::string one;
  append_utf8(one, c);
  return ::kiv::unicode::to_upper(one);
}

}  // namespace kiv::speech::unicode
