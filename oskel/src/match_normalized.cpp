/*
 * Reads text one code point at a time in a form for loose matching: lower case, with white space
 * and hyphens turned into a plain space.
 */
#include "oskel/match_normalized.h"

#include <unicode/uchar.h>

namespace oskel {

namespace {

// at must stand on the first byte of a complete, well-formed UTF-8 sequence, as the lead byte
// alone decides how many bytes are read. C3 89 gives (3 << 6) | 9 = 0xC9 and moves at by 2.
char32_t decode(std::string_view text, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) {
    at += 1;
    return lead;
  }
  if (lead < 0xE0) {
    char32_t c = ((lead & 0x1F) << 6) | (byte(at + 1) & 0x3F);
    at += 2;
    return c;
  }
  if (lead < 0xF0) {
    char32_t c = ((lead & 0x0F) << 12) | ((byte(at + 1) & 0x3F) << 6) | (byte(at + 2) & 0x3F);
    at += 3;
    return c;
  }
  char32_t c = ((lead & 0x07) << 18) | ((byte(at + 1) & 0x3F) << 12) |
               ((byte(at + 2) & 0x3F) << 6) | (byte(at + 3) & 0x3F);
  at += 4;
  return c;
}

char32_t simple_lower(char32_t c) {
  if (c < 0x100) {
    // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
    const bool upper = (c >= 0x41 && c <= 0x5A) || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
    return upper ? c + 0x20 : c;
  }
  if (c > 0x1FFFF) return c;  // nothing up there has a lower-case mapping
  return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
}

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

}  // namespace

std::optional<char32_t> match_normalized_next(MatchNormalizedChars& it) {
  if (it.m_at >= it.m_text.size()) return std::nullopt;
  const char32_t lower = simple_lower(decode(it.m_text, it.m_at));
  // Each one gives its own space; runs are not merged.
  if (is_white_space(lower) || lower == U'-') return U' ';
  return lower;
}

}  // namespace oskel
