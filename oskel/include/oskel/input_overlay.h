#pragma once
// The tooling's input overlay: recent key presses as captions in a corner and
// pointer presses as short-lived ripples, in one full-size layer.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "oskel/element.h"

namespace oskel {

struct OverlayCaption {
  uint64_t id = 0;
  std::string text;
};

struct OverlayRipple {
  uint64_t id = 0;
  Point point;  // window points
};

enum class OverlayPlacement : uint8_t {
  bottom_left = 0,
  bottom_centre = 1,
  bottom_right = 2,
  top_left = 3,
  top_centre = 4,
  top_right = 5,
};

struct OverlayContents {
  std::vector<OverlayCaption> captions;
  std::vector<OverlayRipple> ripples;
  bool dark = false;
  OverlayPlacement placement = OverlayPlacement::bottom_left;
};

Element input_overlay_view(const OverlayContents& contents);

// First character upper-cased when that round-trips, the rest lower-cased:
// "enter" → "Enter", "ESC" → "Esc"; "ßx" stays as it is.
std::string capitalize_first(std::string_view text);

}  // namespace oskel
