#pragma once
// Misuse of the framework (motion, elements, state) by application code is a
// programming error, never a user-facing failure: the program stops with one
// "oskel: …" line so the fault is found at once.

#include <string_view>

namespace oskel {

[[noreturn]] void misuse_stop(std::string_view message);

}  // namespace oskel
