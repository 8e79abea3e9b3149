#pragma once
// Telling `kiv <command>` from a launch of the application, and reading a
// command's arguments.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kiv::cli {

struct CliInvocation {
  std::string command;
  std::vector<std::string> operands;
  std::optional<std::filesystem::path> vault;  // --vault <dir>
  std::optional<std::string> due;              // --due <when>
};

// True when the arguments ask for a command, never the application: the
// first one is `--vault`, or a plain word (a command, or a mistyped one that
// must fail rather than open a window). Paths, files, links (kiv://) and
// the application's and the tooling's flags start the application.
bool is_command_line(const std::vector<std::string>& arguments);

// `--vault <dir>` (or `--vault=<dir>`) and `--due <when>` anywhere before a
// lone "--"; everything else in order is the command and its operands.
Result<CliInvocation> parse_cli_arguments(const std::vector<std::string>& arguments);

// The commands, one a line, for `kiv --help`.
std::string_view cli_usage();

}  // namespace kiv::cli
