#pragma once
// The UI thread's event loop: the windowing layer's loop driven by one
// handler that owns a host per window kind, routes window and wake events to
// them, turns their wake-up times into the loop's wait, and ends the loop
// (status 0) once no window keeps the program running.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oskel-app/spawner.h"
#include "oskel-app/tooling_options.h"
#include "oskel-app/window_hooks.h"
#include "window/activation.h"
#include "window/monitor.h"

namespace oskel {

// The application's one-shot setup: the monitors in, its window spawners out.
using AppSetup = std::move_only_function<std::vector<std::unique_ptr<WindowSpawner>>(
    const std::vector<kiv::window::MonitorInfo>& monitors)>;

// Runs the loop on the calling thread until it ends; an error text when the
// windowing layer fails (no display, a second loop). `launch_tokens` are the
// activation tokens main took from the environment; `hooks` are what the
// tooling adds to each window.
std::optional<std::string> run_event_loop(AppSetup setup, ToolingOptions options,
                                          kiv::window::LaunchTokens launch_tokens = {},
                                          WindowHooks hooks = {});

}  // namespace oskel
