#pragma once
// The few Unicode character properties the note rules need (ICU).

#include <string>
#include <string_view>
#include <vector>

namespace kiv::core::detail {

bool is_white_space(char32_t c);      // the White_Space property
bool is_alphanumeric(char32_t c);     // Alphabetic, or a numeric category (Nd, Nl, No)

std::u32string to_code_points(std::string_view utf8);
std::string to_utf8(std::u32string_view text);

std::u32string_view trim_white_space(std::u32string_view text);
std::u32string_view trim_white_space_start(std::u32string_view text);

}  // namespace kiv::core::detail

namespace kiv::core::detail {

// Full Unicode lower-casing (ß stays, İ becomes i̇, final sigma handled).
std::string to_lower(std::string_view utf8);

// Trims White_Space at both ends of UTF-8 text.
std::string_view trim(std::string_view utf8);

}  // namespace kiv::core::detail
