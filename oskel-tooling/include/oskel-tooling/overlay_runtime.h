#pragma once
// "--keys" and "--pointer": the framework's own runtime in which the overlay
// drawn over a run's frames is laid out. It is built only when one of them
// is on; building it starts the thread's media clock from 0 and rebases its
// recorders, as a window runtime does. Its view is the input overlay: the
// captions of its input echo and ripples at its press marks.

#include <array>
#include <optional>

#include "oskel-app/tooling_options.h"
#include "oskel-runtime/tooling_runtime.h"

namespace oskel {

// Viewport in points; `scale` device pixels per point.
std::optional<WindowRuntimeCore> overlay_runtime(const ToolingOptions& options, float width,
                                                 float height, float scale);

// One frame of the overlay at `t` (seconds on the run's clock) over a window
// of `size` points: `dark` unless "--keys-theme" forced the look. Its paint
// list then holds what to draw over the frame, glyphs on its own text pages.
void overlay_frame(WindowRuntimeCore& overlay, bool dark, std::array<float, 2> size, double t);

}  // namespace oskel
