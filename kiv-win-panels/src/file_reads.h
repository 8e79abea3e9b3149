#pragma once
// How the file window looks at a file: its text whole, and whether two looks
// saw the same version.

#include <filesystem>
#include <optional>
#include <string>

#include "files/file_stamp.h"

namespace kiv::panels::detail {

// The file's bytes when they are UTF-8 text within the vault's size limit (a
// bigger file is not opened for editing, and so never written over either).
std::optional<std::string> read_utf8_file(const std::filesystem::path& path);

// Two looks at a file tell the same version when time and size agree.
bool same_version(const files::FileStamp& a, const files::FileStamp& b);

}  // namespace kiv::panels::detail
