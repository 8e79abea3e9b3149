#pragma once
// Whole-file reads and plain writes with errors as values.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kiv::core::detail {

// A regular file's bytes (see base/file_read.h: FIFOs, devices and files past
// the default limit are refused).
Result<std::string> read_whole_file(const std::filesystem::path& path);

// One plain write (create or truncate, 0666 before the umask), for files that
// are not replaced atomically.
Result<void> write_whole_file(const std::filesystem::path& path, std::string_view bytes);

// Creates the folder and its missing parents (0777 before the umask).
Result<void> create_folders(const std::filesystem::path& path);

}  // namespace kiv::core::detail
