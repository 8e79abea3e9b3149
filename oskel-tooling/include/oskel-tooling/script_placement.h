#pragma once
// The virtual displays of a headless run: one 1920 × 1080 pixel screen at the
// run's scale (or the "--desktop" backdrop's size), or the "displays" a script
// object lists, and where its "pointer" is. The application sees them as its
// monitors.

#include <cstddef>
#include <optional>
#include <string>

#include "nlohmann/json.hpp"
#include "oskel-app/displays.h"
#include "oskel-app/tooling_options.h"

namespace oskel {

// The tooling's names for the display records the desktop model places
// windows on: both read the same list.
using ScriptDisplay = Display;
using ScriptPlacement = DisplayList;

// Walks a script's "displays" array; the first bad element leaves its
// message in `error` and ends the walk.
struct ScriptDisplayReader {
  const nlohmann::json& displays;
  double device_scale = 2;
  std::size_t next = 0;
  std::optional<std::string> error;
};

// The next display of the array, or none at its end or at the first bad
// element (then `reader.error` holds that element's message).
std::optional<ScriptDisplay> next_script_display(ScriptDisplayReader& reader);

// Bad members end the program with "script: ..." (status 2), an unreadable
// backdrop with "{path}: {error}".
ScriptPlacement script_placement(const ToolingOptions& options, const nlohmann::json* script);

}  // namespace oskel
