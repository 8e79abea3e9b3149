#pragma once
// One window kind run offscreen on a virtual clock: frame i stands at
// i / fps, every frame up to the plan's last is drawn (so animations have the
// history they would have on screen), and the frames the options ask for are
// written as PNG files. Two runs with the same options draw the same frames.

#include <cmath>
#include <cstdint>
#include <string>

#include "oskel-app/spawner.h"
#include "oskel-app/tooling_options.h"
#include "oskel-app/window_spec.h"

namespace oskel {

// Points to whole pixels: rounded, halves away from zero, saturated into u32.
std::uint32_t pixels_from_points(double points, double scale);

// Runs to completion; input and output errors end the program through
// `exit_with_message`.
void run_headless(WindowSpec spec, ToolingOptions options);

}  // namespace oskel
