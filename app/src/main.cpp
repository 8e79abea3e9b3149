// kiv: the program's entry. Reads the command line, answers --version and
// --help, and hands everything else to the start-up sequence.

#include <clocale>
#include <cstdio>
#include <string_view>
#include <vector>

#include "base/app_identity.h"
#include "kiv-app/start_up.h"
#include "oskel-tooling/run_app.h"
#include "window/activation.h"

int main(int argc, char** argv) {
  // The launch's activation token leaves the environment before any thread
  // exists: changing the environment while another thread reads it is a race.
  kiv::window::LaunchTokens launch_tokens = kiv::window::take_launch_tokens();
  std::setlocale(LC_ALL, "");
  std::vector<std::string> arguments(argv + 1, argv + argc);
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
    const std::string_view usage = oskel::tooling_usage();
    std::fprintf(stderr, "%.*s\n", static_cast<int>(usage.size()), usage.data());
    return 0;
  }
  return kiv::app::run_kiv(std::move(arguments), std::move(tooling->options), launch_tokens);
}
