#pragma once
// Misuse of the motion API is a programming error, not a runtime condition:
// the program stops with one diagnostic line so the fault is found at once.

#include <string_view>

namespace oskel {

[[noreturn]] void motion_stop(std::string_view message);

}  // namespace oskel
