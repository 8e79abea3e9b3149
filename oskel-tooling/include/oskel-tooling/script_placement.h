#pragma once
// The virtual displays of a headless run: one 1920 × 1080 pixel screen at the
// run's scale, or the "displays" a script object lists, and where its
// "pointer" is. The application sees them as its monitors.

#include <optional>

#include "nlohmann/json.hpp"
#include "oskel-app/displays.h"
#include "oskel-app/tooling_options.h"

namespace oskel {

// Bad members end the program with "script: ..." (status 2). "--desktop"
// backdrops are not read here: their displays take "--size" or the default.
DisplayList script_placement(const ToolingOptions& options, const nlohmann::json* script);

}  // namespace oskel
