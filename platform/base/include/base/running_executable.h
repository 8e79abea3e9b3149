#pragma once
// The running program's own file: where it is and when it was last written,
// as build stamps and companion-program lookups read them.

#include <filesystem>
#include <optional>

namespace kiv {

// The running executable's path (/proc/self/exe); none when the system
// cannot tell.
std::optional<std::filesystem::path> running_executable();

// The file's modification time in whole milliseconds since the epoch; 0 when
// it cannot be read or lies before the epoch.
double modified_millis(const std::filesystem::path& file);

}  // namespace kiv
