#pragma once
// Which appearance a window takes: the tooling's "--theme" text when it is
// exactly "dark" or "light", else the window's own theme when the windowing
// layer knows it, else dark. (The desktop's colour-scheme preference is not
// watched yet; it would come between the window's theme and the default.)

#include <optional>
#include <string>

#include "oskel-app/window_frames.h"
#include "window/events.h"

namespace oskel {

WindowAppearance window_appearance(const std::optional<std::string>& theme_option,
                                   std::optional<kiv::window::Theme> window_theme);

}  // namespace oskel
