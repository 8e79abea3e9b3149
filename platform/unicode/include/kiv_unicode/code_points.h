#pragma once
// UTF-8 text as a sequence of code points and back.

#include <string>
#include <string_view>

namespace kiv::unicode {

// Each ill-formed stretch becomes U+FFFD per maximal subpart.
std::u32string to_code_points(std::string_view utf8);
// Surrogates and values past U+10FFFF become U+FFFD.
std::string to_utf8(std::u32string_view code_points);

}  // namespace kiv::unicode
