#pragma once
// The playground run mode: with --playground the chosen window shows the
// playground around its own view, its scenes listed as entries; a name
// after the flag opens that scene. The column widths come from the
// framework's preferences.

#include <optional>
#include <string>

#include "oskel-app/runtime_frames.h"
#include "oskel-app/window_spec.h"
#include "oskel-playground/live_stage.h"

namespace oskel {

// The entries of a window and the one a name asks for; an unknown name is
// an error that names the entries there are, and so is any variant.
kiv::Result<PlaygroundState> playground_state_for(const WindowSpec& spec,
                                                  const std::optional<std::string>& name,
                                                  const std::optional<std::string>& variant = {});

// A playground window is its own size: the window's stage between the two
// columns, at least as tall as a comfortable list.
inline constexpr LogicalSize kPlaygroundMinimumSize{532, 400};
LogicalSize playground_window_size(LogicalSize stage, const PanelWidths& widths);

// Wraps the window's view so every commit builds the playground around it,
// and gives the playground the window's keys first. Choosing another scene
// or replaying one applies that scene (of `scenes`) to the window's state.
void install_playground(RuntimeFramesBase& frames, PlaygroundState state,
                        std::vector<WindowScene> scenes);

}  // namespace oskel
