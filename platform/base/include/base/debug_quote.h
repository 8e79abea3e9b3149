#pragma once
// A text as a message shows it to a developer: in double quotes with quotes,
// backslashes and control characters escaped, so that an empty name or one
// with stray blanks is still visible.

#include <string>
#include <string_view>

namespace kiv {

// "main" -> "\"main\""; a tab is \t, other controls \u{1b}; ill-formed
// UTF-8 comes out as U+FFFD.
std::string debug_quoted(std::string_view text);

}  // namespace kiv
