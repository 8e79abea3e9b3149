#pragma once

#include <string_view>

namespace kiv {

// The program's version and reverse-domain identifier; the identifier also
// names the program's entry in the desktop's secret store and its windows.
inline constexpr std::string_view kVersion = "2.3.3";
inline constexpr std::string_view kApplicationId = "app.kiv.notes";

}  // namespace kiv
