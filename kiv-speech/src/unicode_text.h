#pragma once
// The Unicode vocabulary of the speech text rules: the shared casing,
// properties and trimming of platform/unicode, plus what only these rules
// need — characters that remember their bytes, Uppercase and the JavaScript
// white-space set.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kiv_unicode/case_mapping.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::speech::unicode {

using ::kiv::unicode::Ends;
using ::kiv::unicode::is_alphanumeric;
using ::kiv::unicode::is_white_space;
using ::kiv::unicode::to_lower;
using ::kiv::unicode::trim;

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

bool is_uppercase(char32_t c);  // the Uppercase property
// The JavaScript white-space set: White_Space without U+0085, plus U+FEFF.
bool is_js_space(char32_t c);

// Full case mappings of one character (ß → SS, İ → i̇).
std::string lower_char(char32_t c);
std::string upper_char(char32_t c);

}  // namespace kiv::speech::unicode
