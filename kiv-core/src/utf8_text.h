#pragma once
// The little UTF-8 handling file names and paths need here.

#include <string>
#include <string_view>

namespace kiv::core::detail {

bool is_valid_utf8(std::string_view bytes);

// Valid sequences as they are; each maximal invalid part becomes U+FFFD.
std::string lossy_utf8(std::string_view bytes);

}  // namespace kiv::core::detail
