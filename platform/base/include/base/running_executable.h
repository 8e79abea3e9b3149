#pragma once
// The running program's own file: where it is, when it was last written and
// the application bundle around it, as build stamps and companion-program
// lookups read them.

#include <filesystem>
#include <optional>

namespace kiv {

// The running executable's path (/proc/self/exe); none when the system
// cannot tell.
std::optional<std::filesystem::path> running_executable();

// The file's modification time in whole milliseconds since the epoch; 0 when
// it cannot be read or lies before the epoch.
double modified_millis(const std::filesystem::path& file);

// The nearest ancestor of the executable (itself included) whose name ends
// in ".app" (any letter case, not the whole name); none without one.
std::optional<std::filesystem::path> app_bundle_path(const std::filesystem::path& executable);

}  // namespace kiv
