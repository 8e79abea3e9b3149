#pragma once
// The few Unicode rules chord texts need: the shared ones of platform/unicode
// under the names the chord code uses, plus chord-only splitting.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv_unicode/case_mapping.h"
#include "kiv_unicode/properties.h"
#include "kiv_unicode/trim.h"

namespace kiv::keys::detail {

// The only code point of `text`, or none when it holds zero or several.
// One ill-formed sequence on its own counts as U+FFFD.
std::optional<char32_t> single_code_point(std::string_view text);

inline std::string to_upper_full(std::string_view text) {
  return unicode::to_upper(text);
}
inline std::string to_lower_full(std::string_view text) {
  return unicode::to_lower(text);
}
inline bool is_alphabetic(char32_t c) {
  return unicode::is_alphabetic(c);
}
inline std::string_view trim_white_space(std::string_view text) {
  return unicode::trim(text, unicode::is_white_space);
}

// The parts of a chord text between its "+" signs, empty ones included.
std::vector<std::string_view> split_plus(std::string_view text);
// As split_plus, but a chord that ends in the plus key ("Control++", or "+"
// alone, as the recorder stores it) keeps "+" as its last part.
std::vector<std::string_view> split_chord_keys(std::string_view text);

}  // namespace kiv::keys::detail
