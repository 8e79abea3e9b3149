#pragma once
// The program's start-up: single instance, settings, vault, analytics,
// language, the shared model, the window specifications, the launch
// arguments, and the framework's run.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "oskel-app/tooling_options.h"
#include "window/activation.h"

namespace kiv::app {

enum class StartWindow : std::uint8_t;  // app_state.h

// Whether the options make this a tooling run: no lock, no socket, no
// analytics, no exit hook, no routing of launch arguments.
bool is_tooling_run(const oskel::ToolingOptions& options);

// The window a run shows first: the onboarding when `KIV_ONBOARD` is
// exactly "1" or no build has finished it yet, else the main window; a
// tooling run always shows the main window.
StartWindow start_window_for(bool tooling, std::string_view onboard_variable,
                             std::string_view onboarded_build);

// The process's exit status.
int run_kiv(std::vector<std::string> arguments, oskel::ToolingOptions options,
            window::LaunchTokens launch_tokens);

}  // namespace kiv::app
