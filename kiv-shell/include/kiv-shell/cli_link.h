#pragma once
// The command-line launcher: the symbolic link home/.local/bin/kiv to the
// program `kiv` shipped beside the running executable.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/result.h"

namespace kiv::shell {

struct CliLink {
  std::filesystem::path link;
  std::optional<std::filesystem::path> target{};  // only when it is an existing regular file
};

enum class CliLinkState : std::uint8_t { installed = 0, missing = 1, foreign = 2, blocked = 3 };

struct CliLinkStatus {
  std::filesystem::path link;
  bool has_target = false;
  CliLinkState state = CliLinkState::missing;
};

CliLink cli_link_info();
// The same for a given executable path (the running one in cli_link_info).
CliLink cli_link_info_for(const std::filesystem::path& executable);

CliLinkStatus cli_link_status(const CliLink& cli);
// A plain file in the way is left alone (Blocked); any symbolic link there is
// replaced. Without a target nothing changes.
Result<CliLinkStatus> install_cli_link(const CliLink& cli);
// Removes only a link to our program (or to a bundle's Contents/Helpers/kiv).
Result<CliLinkStatus> uninstall_cli_link(const CliLink& cli);

}  // namespace kiv::shell
