#pragma once
// A reached wake of an idle window that can draw, taken without painting
// first: the application's tick alone, when nothing else needs a frame,
// so that a timer whose tick changes nothing draws and presents nothing.

#include <cstdint>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

enum class QuietStep : std::uint8_t {
  settled = 0,     // the tick moved nothing on: no frame
  moving = 1,      // the tick moved the window on: the next frame shows it
  full_frame = 2,  // input, work, a due motion or one-off wake: a whole frame
};

// Runs the tick when no full frame is needed, handing the wake delays it
// asked for to the wake list at the frame time.
QuietStep run_quiet_step(WindowRuntimeCore& runtime);

// After a step that moved the window on: a shown window holds the frame
// time back for the frame that follows, which then does not run the tick
// again; a hidden one hands its queued wake requests to the wake list.
void record_held_frame(WindowRuntimeCore& runtime, bool shown);

}  // namespace oskel
