#pragma once
// The framework's entry: without tooling flags the windowed event loop runs
// the application; with them one window (the first, or `--window KEY`) runs
// headless and writes what the flags ask for.
//
//   auto tooling = oskel::parse_tooling_args(arguments);
//   return oskel::run_app(setup, std::move(tooling->options), tokens) ? 1 : 0;

#include <optional>
#include <string>

#include "nlohmann/json.hpp"
#include "oskel-app/event_loop.h"
#include "oskel-app/tooling_options.h"

namespace oskel {

// Whether the options ask for a headless tooling run (no OS window); start-up
// asks this too, so that such a run is never handed to a running instance.
bool tooling_requested(const ToolingOptions& options);

// The script file as JSON, or nothing without `--script`. An unreadable or
// malformed file ends the program: "PATH: reason".
std::optional<nlohmann::json> read_script_file(const ToolingOptions& options);

// Runs until the program's UI ends; the event loop's error text, if any.
// Refusals of the tooling (unknown window, duplicate keys) end the program
// with status 2. `reopen_handled_by_app` reaches only a `--desktop` run: a
// reopen that no window handles then shows no window.
std::optional<std::string> run_app(AppSetup setup, ToolingOptions options,
                                   kiv::window::LaunchTokens launch_tokens = {},
                                   bool reopen_handled_by_app = false);

}  // namespace oskel
