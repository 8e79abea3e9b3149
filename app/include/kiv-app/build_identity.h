#pragma once
// Probes of the running program: which build this is, where its companion
// programs are, and the application bundle around the executable.

#include <filesystem>
#include <optional>
#include <string>

namespace kiv::app {

// KIV_BUILD trimmed when not empty, else "2.3.3+<seconds of the
// executable's modification time>", else "2.3.3".
std::string build_identity();

// "../Resources/bin" beside the executable when it is a folder, else
// KIV_BIN_DIR when set, else the executable's folder.
std::filesystem::path companion_folder();

}  // namespace kiv::app
