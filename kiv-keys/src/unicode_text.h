#pragma once
// The few Unicode rules chord texts need, over ICU.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::keys::detail {

// The only code point of `text`, or none when it holds zero or several.
std::optional<char32_t> single_code_point(std::string_view text);
std::string to_upper_full(std::string_view text);
std::string to_lower_full(std::string_view text);
bool is_alphabetic(char32_t c);
std::string_view trim_white_space(std::string_view text);
// The parts of a chord text between its "+" signs, empty ones included.
std::vector<std::string_view> split_plus(std::string_view text);

}  // namespace kiv::keys::detail
