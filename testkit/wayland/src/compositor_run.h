#pragma once
// What starting and stopping a private compositor takes whichever it is.

#include <filesystem>
#include <memory>
#include <string_view>

#include "base/child_process.h"
#include "base/result.h"

namespace kiv::testkit {

// A fresh private folder under the temporary directory, named
// `<prefix>-XXXXXX`, for the compositor's runtime files.
Result<std::filesystem::path> make_runtime_dir(std::string_view prefix);

// Whether something listens on the Unix socket at `socket_path`.
bool accepts_connections(const std::filesystem::path& socket_path);

// Kills and reaps the compositor (if still held) and removes its folder.
void stop_compositor(std::unique_ptr<ChildProcess>& process, const std::filesystem::path& dir);

}  // namespace kiv::testkit
