#pragma once
// Where the program's things live. Every call reads the environment afresh.

#include <filesystem>
#include <string>

namespace kiv::core {

// HOME when set (even empty), else USERPROFILE when set, else the empty path.
std::filesystem::path home_dir();

// XDG_CONFIG_HOME when set and not empty (used as it is, even relative),
// else home/.config; then "Kiv" inside it.
std::filesystem::path config_dir();

// KIV_SETTINGS when set, else config_dir()/settings.json.
std::filesystem::path settings_path();

// home/Documents/Kiv as text (the default of the "vaultPath" setting); bytes
// that are not UTF-8 show as U+FFFD.
std::string default_vault_dir();

}  // namespace kiv::core
