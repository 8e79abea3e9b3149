#pragma once
// Small Unicode helpers for the speech text rules: decoding UTF-8 into
// characters that remember their bytes, and the character properties and
// case mappings the rules are written in terms of (ICU underneath).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::speech::unicode {

// One decoded character. An ill-formed sequence decodes as one U+FFFD covering
// its maximal subpart (as base/utf8.h counts them), so copying the bytes of
// every character reproduces the input exactly.
struct Char {
  char32_t code = 0;
  std::size_t offset = 0;
  std::size_t length = 0;
};

std::vector<Char> decode(std::string_view text);
std::string encode(std::u32string_view text);

bool is_alphanumeric(char32_t c);  // Alphabetic or a numeric general category
bool is_white_space(char32_t c);   // the White_Space property
bool is_uppercase(char32_t c);     // the Uppercase property
// The JavaScript white-space set: White_Space without U+0085, plus U+FEFF.
bool is_js_space(char32_t c);

// The text without the characters `is_space` accepts at the chosen ends
// (is_white_space or is_js_space). Malformed bytes read as U+FFFD and stay.
enum class Ends { both, start, end };
std::string_view trim(std::string_view text, bool (*is_space)(char32_t), Ends ends = Ends::both);

// Full case mappings without language-specific rules (ß → SS, İ → i̇).
std::string to_lower(std::string_view text);
std::string lower_char(char32_t c);
std::string upper_char(char32_t c);

}  // namespace kiv::speech::unicode
