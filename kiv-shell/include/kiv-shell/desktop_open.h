#pragma once
// Handing files, folders and links to the desktop: opening them with the
// default application, showing a file in the file manager, and the file://
// URI of a path. Every call blocks while the outside program runs.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kiv::shell {

// Opens a file, folder or URL with the desktop's default application:
// `xdg-open TARGET` first, then `gio open TARGET`, each waited for; succeeds
// with the first that exits with status 0.
Result<void> open_path(std::string_view target);

// Asks the file manager (org.freedesktop.FileManager1.ShowItems) to show the
// path selected; without one, opens the path's folder instead.
Result<void> reveal_in_file_manager(const std::filesystem::path& path);

// "file://" and the path, with spaces, controls, non-ASCII bytes and the
// characters "#%<>?\`{} percent-encoded; a relative path gets a leading "/".
std::string file_uri(const std::filesystem::path& path);

}  // namespace kiv::shell
