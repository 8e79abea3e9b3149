#pragma once
// The launch flags of the command line, as the launch commands (kiv-os)
// the running application takes from capture keys too.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv-os/launch_command.h"

namespace kiv::app {

using os::LaunchCommand;
using os::LaunchKind;
using os::LaunchPhase;

// The six launch flags, recognised only when an argument equals one exactly.
std::optional<LaunchKind> launch_flag_kind(std::string_view argument);

// The launch flags as `kiv --help` lists them, one line each.
std::string_view launch_usage();

// One toggle per flag argument, in argument order (a flag given twice gives
// two); empty when no argument is a flag.
std::vector<LaunchCommand> launch_flag_commands(const std::vector<std::string>& arguments);

}  // namespace kiv::app
