#pragma once
// Trimming UTF-8 text by a caller's idea of space (White_Space, or another set).

#include <string_view>

namespace kiv::unicode {

enum class Ends { both, start, end };

// The text without the characters `is_space` accepts at the chosen ends.
// Ill-formed bytes read as U+FFFD and stay unless `is_space` accepts U+FFFD.
std::string_view trim(std::string_view utf8, bool (*is_space)(char32_t), Ends ends = Ends::both);

}  // namespace kiv::unicode
