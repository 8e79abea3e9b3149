#pragma once
// The headless run's lines for other programs, on standard output.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "oskel-app/placement.h"

namespace oskel {

// The placement report: "t", "display" and "frame" [x, y, w, h].
nlohmann::ordered_json placement_report(double time, std::uint32_t display, const FrameRect& frame);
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

}  // namespace oskel
