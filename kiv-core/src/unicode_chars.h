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
