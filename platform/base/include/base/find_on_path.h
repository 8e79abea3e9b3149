#pragma once
// Finding an outside program the way a shell would, minus the shell's
// surprises.

#include <filesystem>
#include <optional>
#include <string_view>

namespace kiv {

// The first regular file named `program` that the caller may execute, in
// the ':'-separated `search_path` (the value of PATH), symbolic links
// followed. Empty and relative entries are skipped: they would make the
// lookup depend on the working folder, where anyone may have left a file
// of that name. A `program` holding a '/' finds nothing.
std::optional<std::filesystem::path> find_on_path(std::string_view search_path,
                                                  std::string_view program);

}  // namespace kiv
