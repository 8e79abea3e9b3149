#pragma once
// The program's start-up: single instance, settings, vault, analytics,
// language, the shared model, the window specifications, the launch
// arguments, and the framework's run.

#include <string>
#include <vector>

#include "oskel-app/tooling_options.h"
#include "window/activation.h"

namespace kiv::app {

// Whether the options make this a tooling run: no lock, no socket, no
// analytics, no exit hook, no routing of launch arguments.
bool is_tooling_run(const oskel::ToolingOptions& options);

// The process's exit status.
int run_kiv(std::vector<std::string> arguments, oskel::ToolingOptions options,
            window::LaunchTokens launch_tokens);

}  // namespace kiv::app
