/*
 * Validates and repairs UTF-8 with one scanner. sequence_length returns a positive step for a
 * valid sequence and a negative one for bad bytes; is_valid_utf8 stops at the first negative step,
 * and lossy_utf8 writes U+FFFD for each and goes on.
 */
#include "utf8_text.h"

namespace kiv::core::detail {
namespace {

// Length of the valid sequence at `i`, or of the maximal invalid prefix as a
// negative number (at least one byte).
int sequence_length(std::string_view s, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) return 1;
  int length;
  // Bounds for the second byte only: narrowed after E0 and F0 against overlong forms, after ED
  // against surrogates, and after F4 against values past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  for (int k = 1; k < length; ++k) {
    // k bytes were accepted so far: E2 82 at the end gives -2, while E2 41 gives -1, so 41 is read
    // again as its own character.
    if (i + k >= s.size()) return -k;
    unsigned char next = byte(i + k);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return -k;
  }
  return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    int length = sequence_length(bytes, i);
    if (length < 0) return false;
    i += length;
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    int length = sequence_length(bytes, i);
    if (length > 0) {
      out.append(bytes.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      i += -length;
    }
  }
  return out;
}

}  // namespace kiv::core::detail
