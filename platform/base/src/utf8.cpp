/*
 * Decodes, checks, repairs and measures UTF-8. decode_utf8_step() does the real work: it looks at
 * the front of a view and reports a code point, the bytes used and whether they were valid. The
 * other loops repeatedly call it and drop that many bytes, which ends because a non-empty view
 * yields a length of at least 1. Each malformed piece counts as one replacement character
 * throughout, so lengths, prefixes and repaired text agree with each other.
 */
#include "base/utf8.h"

#include <cstdint>
#include <cstring>

namespace kiv {
namespace {

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

}  // namespace

// For E2 82 AC the lead gives 2, then (2 << 6) | 2 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC, with
// length 3. Empty input returns a default step, so callers test for empty first.
Utf8Step decode_utf8_step(std::string_view bytes) {
  if (bytes.empty()) return {};
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {lead, 1, true};

  // The lead byte fixes the length and the allowed range of the first
  // continuation byte; that range is what rules out overlong forms,
  // surrogates and values past U+10FFFF (Unicode Table 3-7).
  std::size_t need = 0;
  unsigned char low = 0x80, high = 0xBF;
  char32_t value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // A stray continuation byte, C0, C1 or anything from F5 up cannot start a sequence and is
    // consumed alone.
    return {kReplacementCharacter, 1, false};
  }

  for (std::size_t i = 1; i <= need; ++i) {
    // Input cut off mid-sequence is one error covering what is there: E2 82 at the end gives
    // length 2.
    if (i >= bytes.size()) return {kReplacementCharacter, i, false};
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // Only the first continuation byte has a narrowed range; later ones may be anything from 80 to
    // BF.
    const bool in_range = i == 1 ? (byte >= low && byte <= high) : is_continuation(byte);
    // The maximal subpart ends before the first byte that cannot continue it.
    if (!in_range) return {kReplacementCharacter, i, false};
    value = (value << 6) | (byte & 0x3F);
  }
  return {value, need + 1, true};
}

bool is_valid_utf8(std::string_view bytes) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  while (!bytes.empty()) {
    // ASCII, the bulk of most text, is checked eight bytes at a time.
    std::uint64_t word = 0;
    if (bytes.size() >= sizeof word) {
      // memcpy reads the word at any alignment, and byte order does not matter because all eight
      // high bits are tested alike.
      std::memcpy(&word, bytes.data(), sizeof word);
      if ((word & kHighBits) == 0) {
        bytes.remove_prefix(sizeof word);
        continue;
      }
    }
    const Utf8Step step = decode_utf8_step(bytes);
    if (!step.valid) return false;
    bytes.remove_prefix(step.length);
  }
  return true;
}

// Surrogates and values past U+10FFFF have no UTF-8 form and are written as the replacement
// character, so the appended bytes are well formed.
void append_utf8(std::string& out, char32_t cp) {
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string decode_utf8_lossy(std::string_view bytes) {
  std::string out;
  // A starting size only: one bad byte can become three bytes of output.
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    const Utf8Step step = decode_utf8_step(bytes);
    if (step.valid)
      out.append(bytes.substr(0, step.length));
    else
      append_utf8(out, kReplacementCharacter);
    bytes.remove_prefix(step.length);
  }
  return out;
}

// Moves an offset back to the start of its character: in "aé" offset 2 is the second byte of é, so
// the result is 1. Offsets at or past the end give the size.
std::size_t utf8_boundary_at_or_before(std::string_view text, std::size_t offset) {
  if (offset >= text.size()) return text.size();
  while (offset > 0 && is_continuation(static_cast<unsigned char>(text[offset]))) --offset;
  return offset;
}

std::size_t code_point_count(std::string_view utf8) {
  std::size_t count = 0;
  while (!utf8.empty()) {
    utf8.remove_prefix(decode_utf8_step(utf8).length);
    ++count;
  }
  return count;
}

std::size_t utf16_length(std::string_view utf8) {
  std::size_t units = 0;
  while (!utf8.empty()) {
    const Utf8Step step = decode_utf8_step(utf8);
    // Code points from U+10000 up take a surrogate pair; a malformed piece stands for U+FFFD and
    // counts one.
    units += step.code_point >= 0x10000 ? 2 : 1;
    utf8.remove_prefix(step.length);
  }
  return units;
}

// Returns the text that fills at most max_units UTF-16 units. If the limit splits a pair, a
// replacement character takes the place of its first half: "a" plus an emoji cut to 2 units gives
// "a" and U+FFFD.
std::string utf16_prefix(std::string_view utf8, std::size_t max_units) {
  std::string out;
  std::size_t units = 0;
  while (!utf8.empty() && units < max_units) {
    const Utf8Step step = decode_utf8_step(utf8);
    const std::size_t width = step.code_point >= 0x10000 ? 2 : 1;
    if (units + width > max_units) {
      append_utf8(out, kReplacementCharacter);  // the lone high surrogate
      break;
    }
    if (step.valid)
      out.append(utf8.substr(0, step.length));
    else
      append_utf8(out, kReplacementCharacter);
    units += width;
    utf8.remove_prefix(step.length);
  }
  return out;
}

}  // namespace kiv
