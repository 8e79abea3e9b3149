#pragma once

#include <filesystem>

namespace kiv::core::detail {

// Moves a file or folder into the user's freedesktop trash through GIO's
// g_file_trash, with GIO loaded by name on first use. False when GIO is
// missing or refuses.
bool move_to_desktop_trash(const std::filesystem::path& path);

}  // namespace kiv::core::detail
