#pragma once
// How every tooling refusal and input error ends the program: one line on
// standard error and exit status 2, before any output file is half written.

#include <string_view>

namespace oskel {

[[noreturn]] void exit_with_message(std::string_view message);

}  // namespace oskel
