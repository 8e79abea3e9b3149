#pragma once
// How a text flight looks at one frame: where the travelling text box is
// (snapped to device pixels), how strongly the old glyphs still show and the
// new ones already do, and whether this is its last frame. Under reduced
// motion the text does not travel: the flight is a plain 0.15 s cross-fade.

#include <array>

#include "oskel-runtime/motion_sampling.h"

namespace oskel {

struct TextFlightLook {
  std::array<float, 4> rect{};  // x, y, width, height in points
  float outgoing = 0;           // alpha of the captured source glyphs
  float incoming = 0;           // alpha of the target's own text
  bool finished = false;        // still drawn in this frame, then dropped
};

// `source` is where the text was, `target` the target's text frame now
// (both x, y, width, height); `scale` is the window's pixel scale.
TextFlightLook text_flight_look(const FlightProgress& progress, const std::array<float, 4>& source,
                                const std::array<float, 4>& target, bool reduced, double t,
                                float scale);

}  // namespace oskel
