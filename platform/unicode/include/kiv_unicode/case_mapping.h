#pragma once
// Full Unicode case mapping with the root locale: no language-specific rules,
// so ß upper-cases to SS, İ lower-cases to i̇ and a final Σ becomes ς.

#include <string>
#include <string_view>

namespace kiv::unicode {

// Ill-formed UTF-8 comes back as U+FFFD, one per maximal subpart.
std::string to_upper(std::string_view utf8);
std::string to_lower(std::string_view utf8);

}  // namespace kiv::unicode
