#pragma once
// Start at login: the desktop entry kiv.desktop in the user's autostart
// folder, starting the running executable. Every change reads its state back
// from the disk, so callers show what is really there.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kiv::shell {

enum class AutostartState : std::uint8_t { on = 1, off = 2, unavailable = 3 };

// XDG_CONFIG_HOME (when set and not empty) or home/.config, then
// autostart/kiv.desktop.
std::filesystem::path autostart_entry_path();

// Off when the file cannot be read, or its Hidden is "true", or its
// X-GNOME-Autostart-enabled is "false" (exact comparisons); else on.
AutostartState autostart_enabled(const std::filesystem::path& entry);

// Writes or removes the entry for the running executable; unavailable when
// its path cannot be found. File-system errors only show in the state.
AutostartState set_autostart(bool enable);
AutostartState set_autostart_for(const std::filesystem::path& executable, bool enable);

// The Exec= value for an executable path: "%" doubled, and quoted when the
// path holds a character the desktop entry format reserves.
std::string autostart_exec_field(std::string_view executable);

// The path of the running executable, empty when it cannot be found.
std::filesystem::path running_executable();

}  // namespace kiv::shell
