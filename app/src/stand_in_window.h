#pragma once
// The main window until the note window replaces its view: the program's
// name and version on a card, drawn with plain rectangles (text needs the
// glyph atlas and the paint phase, which are still to come).

#include <string>

#include "oskel-app/spawner.h"

namespace kiv::app {

// The key "main", the title "Kiv", 800 by 600 logical pixels.
oskel::WindowSlot stand_in_main_window();

// The paint list of the stand-in at a logical size and scale (device pixels).
oskel::PaintList stand_in_layout(const oskel::FrameLayoutInput& input);

}  // namespace kiv::app
