#pragma once
// One window kind run offscreen on a virtual clock: frame i stands at
// i / fps, every frame up to the plan's last is drawn (so animations have the
// history they would have on screen), and the frames the options ask for are
// written as PNG files. Two runs with the same options draw the same frames.

#include <cmath>
#include <cstdint>
#include <string>

#include "oskel-app/placement.h"
#include "oskel-app/spawner.h"
#include "oskel-app/tooling_options.h"
#include "oskel-app/window_spec.h"

namespace oskel {

// Points to whole pixels: rounded, halves away from zero, saturated into u32.
std::uint32_t pixels_from_points(double points, double scale);

// "frame_0007.png": the dumped frame's number counted from the first frame
// written, at least four digits.
std::string frame_file_name(std::uint64_t number);

// "oskel-placed {"t":..,"display":..,"frame":[x,y,w,h]}": where an
// application's place request put the window (display index, points).
std::string placement_line(double time, std::uint32_t display, const FrameRect& frame);

// How long a run took to its first readable pixels (--first-pixels), in ms.
struct FirstPixels {
  double headless_ms = 0;   // from the run's start
  double state_ms = 0;      // until the window's state was built
  double runtime_ms = 0;    // from then until its runtime was ready
  double gpu_init_ms = 0;   // GPU, renderer and target set-up
  double frame_cpu_ms = 0;  // frame 0's CPU time
  double readback_ms = 0;   // waiting for frame 0's copy
  std::uint64_t pixel_bytes = 0;
};
// "oskel-first-pixels {...}" with the keys in that order.
std::string first_pixels_line(const FirstPixels& report);

// Runs to completion; input and output errors end the program through
// `exit_with_message`.
void run_headless(WindowSpec spec, ToolingOptions options);

}  // namespace oskel
