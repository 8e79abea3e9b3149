#pragma once
// The main window until the note window replaces its view: the program's
// name, its version and the vault folder on a centred card, drawn by the
// element runtime in the window's appearance.

#include <string>

#include "oskel-app/runtime_frames.h"
#include "oskel-app/spawner.h"

namespace kiv::app {

// What the stand-in shows.
struct StandInState {
  std::string version;
  std::string vault;
};

// The card, centred in a window that fills with the background colour.
oskel::Element stand_in_view(oskel::Cx& cx, const StandInState& state,
                             oskel::WindowAppearance appearance);

// The key "main", the title "Kiv", 800 by 600 logical pixels.
oskel::WindowSlot stand_in_main_window(StandInState state);

}  // namespace kiv::app
