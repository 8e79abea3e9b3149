#pragma once
// The Unicode rules the note code uses: platform/unicode's shared ones under
// the names the note code knows, plus trimming of decoded code points.

#include <string>
#include <string_view>

#include "kiv_unicode/code_points.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::core::detail {

using ::kiv::unicode::is_alphanumeric;  // Alphabetic, or a numeric category (Nd, Nl, No)
using ::kiv::unicode::is_white_space;   // the White_Space property
using ::kiv::unicode::to_code_points;
using ::kiv::unicode::to_utf8;

std::u32string_view trim_white_space(std::u32string_view text);
std::u32string_view trim_white_space_start(std::u32string_view text);

// Full Unicode lower-casing (ß stays, İ becomes i̇, final sigma handled).
// Ill-formed bytes are copied through unchanged, not replaced.
std::string to_lower(std::string_view utf8);

// Trims White_Space at both ends of UTF-8 text.
inline std::string_view trim(std::string_view utf8) {
  return ::kiv::unicode::trim(utf8, ::kiv::unicode::is_white_space);
}

}  // namespace kiv::core::detail
