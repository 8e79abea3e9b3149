// kiv: the program's entry. Reads the command line, runs `kiv <command>`,
// answers --version and --help, and hands everything else to the start-up
// sequence.

#include <clocale>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/app_identity.h"
#include "base/heap_policy.h"
#include "kiv-app/launch_command.h"
#include "kiv-app/start_up.h"
#include "kiv-cli/cli.h"
#include "kiv-cli/cli_arguments.h"
#include "oskel-tooling/run_app.h"
#include "window/activation.h"

int main(int argc, char** argv) {
  // The launch's activation token leaves the environment before any thread
  // exists: changing the environment while another thread reads it is a race.
  kiv::window::LaunchTokens launch_tokens = kiv::window::take_launch_tokens();
  std::setlocale(LC_ALL, "");
  kiv::reuse_large_heap_blocks();
  std::vector<std::string> arguments(argv + 1, argv + argc);
  // A command works on the vault and ends: it never opens a window, nor
  // hands its arguments to a running Kiv as a launch.
  if (kiv::cli::is_command_line(arguments)) return kiv::cli::run_cli(arguments);
  for (const auto& argument : arguments) {
    if (argument == "--version") {
      std::printf("kiv %.*s\n", static_cast<int>(kiv::kVersion.size()), kiv::kVersion.data());
      return 0;
    }
  }
  auto tooling = oskel::tooling_options(arguments);
  if (!tooling) {
    std::fprintf(stderr, "%s\n", tooling.error().message.c_str());
    return 2;
  }
  if (tooling->help) {
    const std::string_view commands = kiv::cli::cli_usage();
    const std::string_view windows = kiv::app::launch_usage();
    const std::string_view usage = oskel::tooling_usage();
    std::fprintf(stderr, "%.*s\n%.*s\n%.*s\n", static_cast<int>(commands.size()), commands.data(),
                 static_cast<int>(windows.size()), windows.data(), static_cast<int>(usage.size()),
                 usage.data());
    return 0;
  }
  return kiv::app::run_kiv(std::move(arguments), std::move(tooling->options), launch_tokens);
}
