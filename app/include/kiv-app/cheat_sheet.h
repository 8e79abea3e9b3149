#pragma once
// The overlay listing the keys worth knowing: the captures that work
// anywhere and the note list's bindings, as the settings hold them now.

#include <optional>

#include "kiv-app/app_state.h"
#include "kiv-ui/palette.h"
#include "oskel/element.h"

namespace kiv::app {

// `window_height`: the laid-out height of the window's root, when known.
oskel::Element cheat_sheet_overlay(const AppState& state, const ui::Palette& palette,
                                   std::optional<float> window_height);

}  // namespace kiv::app
