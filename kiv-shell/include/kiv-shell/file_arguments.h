#pragma once
// Which launch arguments name Markdown files to open.

#include <filesystem>
#include <string>
#include <vector>

namespace kiv::shell {

// The arguments that name existing regular files (links followed) with the
// extension md, mdown or markdown in any letter case, unchanged and in
// order. An argument that begins with "-" or contains "://" is never a file.
std::vector<std::filesystem::path> file_arguments(const std::vector<std::string>& arguments);

}  // namespace kiv::shell
