#pragma once
// The playground's left column: "Back" to the window, the filter field, the
// tree of groups and entries, and the stage controls (size, reduced motion,
// appearance). It keeps nothing: it reads the state and every press queues a
// command for the playground's next commit.

#include "oskel-playground/live_stage.h"
#include "oskel-playground/palette.h"

namespace oskel {

// The icons the playground's chrome draws, on a 16-unit view box.
IconHandle playground_icon(std::string_view name);

// `dark` is the window's appearance; `accent` colours the selected row
// while the keyboard is in the list.
Element playground_sidebar(const PlaygroundState& state, const PlaygroundPalette& palette,
                           bool dark, Color accent, float top_inset, float width, float height);

}  // namespace oskel
