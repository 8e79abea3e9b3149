#include "kiv-shell/cli_link.h"

#include <system_error>

#include "kiv-core/paths.h"
#include "kiv-shell/autostart.h"

namespace kiv::shell {
namespace {

namespace fs = std::filesystem;

Error file_error(const fs::path& path, const std::error_code& error) {
  return Error{ErrorKind::io, path.string() + ": " + error.message()};
}

bool ends_with_helpers(const fs::path& target) {
  const fs::path tail = "Contents/Helpers/kiv";
  auto t = target.end(), s = tail.end();
  while (s != tail.begin()) {
    if (t == target.begin()) return false;
    if (*--t != *--s) return false;
  }
  return true;
}

}  // namespace

CliLink cli_link_info_for(const fs::path& executable) {
  CliLink cli{.link = core::home_dir() / ".local/bin/kiv"};
  if (executable.empty()) return cli;
  const fs::path program = executable.parent_path() / "kiv";
  std::error_code error;
  if (fs::is_regular_file(program, error)) cli.target = program;
  return cli;
}

CliLink cli_link_info() {
  return cli_link_info_for(running_executable());
}

CliLinkStatus cli_link_status(const CliLink& cli) {
  CliLinkStatus status{.link = cli.link, .has_target = cli.target.has_value()};
  std::error_code error;
  const fs::file_status seen = fs::symlink_status(cli.link, error);
  if (error || !fs::exists(seen)) return status;  // missing
  if (!fs::is_symlink(seen)) {
    status.state = CliLinkState::blocked;
    return status;
  }
  const fs::path stored = fs::read_symlink(cli.link, error);
  status.state = !error && cli.target && stored == *cli.target ? CliLinkState::installed
                                                               : CliLinkState::foreign;
  return status;
}

Result<CliLinkStatus> install_cli_link(const CliLink& cli) {
  if (!cli.target) return cli_link_status(cli);
  if (cli_link_status(cli).state == CliLinkState::blocked) return cli_link_status(cli);
  std::error_code error;
  fs::create_directories(cli.link.parent_path(), error);
  if (error) return std::unexpected(file_error(cli.link.parent_path(), error));
  if (!fs::remove(cli.link, error) && error && error != std::errc::no_such_file_or_directory)
    return std::unexpected(file_error(cli.link, error));
  fs::create_symlink(*cli.target, cli.link, error);
  if (error) return std::unexpected(file_error(cli.link, error));
  return cli_link_status(cli);
}

Result<CliLinkStatus> uninstall_cli_link(const CliLink& cli) {
  std::error_code error;
  if (!fs::is_symlink(fs::symlink_status(cli.link, error)) || error) return cli_link_status(cli);
  const fs::path stored = fs::read_symlink(cli.link, error);
  if (error) return cli_link_status(cli);
  if (!ends_with_helpers(stored) && !(cli.target && stored == *cli.target))
    return cli_link_status(cli);
  fs::remove(cli.link, error);
  if (error) return std::unexpected(file_error(cli.link, error));
  return cli_link_status(cli);
}

}  // namespace kiv::shell
