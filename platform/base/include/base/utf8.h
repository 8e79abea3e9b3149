#pragma once
// UTF-8 text from untrusted bytes, and lengths in the UTF-16 code units that
// user-visible limits are counted in.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// One step of decoding: the code point at the front of `bytes` and how many
// bytes it took. An ill-formed sequence yields U+FFFD and consumes its maximal
// subpart (at least one byte), so every bad stretch becomes as many U+FFFD as
// the Unicode standard's recommended practice gives.
struct Utf8Step {
  char32_t code_point = 0;
  std::size_t length = 0;
  bool valid = false;
};
Utf8Step decode_utf8_step(std::string_view bytes);

bool is_valid_utf8(std::string_view bytes);

// Valid UTF-8 with every ill-formed sequence replaced by U+FFFD. Valid input
// comes back unchanged.
std::string decode_utf8_lossy(std::string_view bytes);

// Appends one code point as UTF-8 (surrogates and values past U+10FFFF become U+FFFD).
void append_utf8(std::string& out, char32_t code_point);

// The largest offset not above `offset` (clamped to the size) that does not
// fall on a continuation byte: where a cut keeps every sequence whole.
std::size_t utf8_boundary_at_or_before(std::string_view text, std::size_t offset);

// How many code points the text decodes to, one for each U+FFFD an
// ill-formed sequence decodes to.
std::size_t code_point_count(std::string_view utf8);

// Length in UTF-16 code units: two for a code point outside the Basic
// Multilingual Plane, one for each U+FFFD an ill-formed sequence decodes to.
std::size_t utf16_length(std::string_view utf8);

// The first `max_units` UTF-16 code units of the text, as UTF-8. A character
// outside the BMP whose surrogate pair would be cut in half becomes U+FFFD
// (one unit), as a UTF-16 string cut at that point would show it.
std::string utf16_prefix(std::string_view utf8, std::size_t max_units);

}  // namespace kiv
