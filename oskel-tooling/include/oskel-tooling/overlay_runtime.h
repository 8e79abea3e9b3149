#pragma once
// "--keys" and "--pointer": the framework's own runtime in which the overlay
// drawn over a run's frames is laid out. It is built only when one of them
// is on; building it starts the thread's media clock from 0 and rebases its
// recorders, as a window runtime does.

#include <optional>

#include "oskel-app/tooling_options.h"
#include "oskel-runtime/tooling_runtime.h"

namespace oskel {

// Viewport in points; `scale` device pixels per point.
std::optional<WindowRuntimeCore> overlay_runtime(const ToolingOptions& options, float width,
                                                 float height, float scale);

}  // namespace oskel
