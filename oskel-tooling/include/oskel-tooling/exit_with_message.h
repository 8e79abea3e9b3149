#pragma once
// How every tooling refusal and input error ends the program: one line on
// standard error and exit status 2, before any output file is half written.

#include <string_view>

namespace oskel {

[[noreturn]] void exit_with_message(std::string_view message);

// "PATH: error", the operating system's or a parser's error text.
[[noreturn]] void exit_with_file_error(std::string_view path, std::string_view error);

}  // namespace oskel
