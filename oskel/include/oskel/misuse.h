#pragma once
// Misuse of the framework by application code is a programming error, never a
// user-facing failure: print one "oskel: …" line and stop at once.

#include <string_view>

namespace oskel {

[[noreturn]] void misuse_stop(std::string_view message);

}  // namespace oskel
