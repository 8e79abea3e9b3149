#pragma once
// What the vault page's controls do: reveal or change the vault folder,
// install the agent skill file, add or remove the terminal link, and copy
// the command or the tool-server configuration.

#include <string>
#include <string_view>

#include "kiv-win-settings/settings_state.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::settings_window {

inline constexpr auto kCopiedLife = std::chrono::milliseconds(1600);

// "~" for the home folder and paths under it (and under /Users/<name>/).
std::string tilde_path(std::string_view path, std::string_view home);

// The tool-server configuration an agent pastes: `command` run with "mcp".
std::string mcp_config(std::string_view command);

void reveal_vault(SettingsWindowState& state);
void change_vault(SettingsWindowState& state, oskel::WindowRequests& requests);
// The folder dialog's answer: a different folder becomes the vault.
void vault_folder_chosen(SettingsWindowState& state, const oskel::FileDialogResult& result);
// The path typed into the fallback field: an absolute path ("~/" counts
// as the home folder) becomes the vault; anything else is left in the field.
void vault_path_typed(SettingsWindowState& state);
inline constexpr std::string_view kVaultPathField = "vault-path";
void install_skill(SettingsWindowState& state);
void change_cli_link(SettingsWindowState& state, bool add);
// "cli" copies the command, "mcp" the configuration (naming the link when it
// is in place).
void copy_press(SettingsWindowState& state, std::string_view kind, oskel::WindowRequests& requests,
                Clock::time_point now);

}  // namespace kiv::settings_window
