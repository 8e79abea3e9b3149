#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace kiv::core {

using Instant = std::chrono::sys_time<std::chrono::nanoseconds>;

// Reads an RFC 3339 date and time with any offset ("Z", "+02:00"), a
// fraction of any length, and "T", "t" or a space between date and time.
std::optional<Instant> parse_rfc3339(std::string_view text);

}  // namespace kiv::core
