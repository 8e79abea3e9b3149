#pragma once
// Reading desktop entry files: the first value of a key in the
// "[Desktop Entry]" group, unescaped.

#include <optional>
#include <string>
#include <string_view>

namespace kiv::shell {

// Keys are compared byte for byte ("Name[de]" never matches "Name"); lines
// outside "[Desktop Entry]" do not count. "\s", "\n", "\t", "\r" and "\\"
// are unescaped; any other backslash stays.
std::optional<std::string> desktop_entry_value(std::string_view text, std::string_view key);

}  // namespace kiv::shell
