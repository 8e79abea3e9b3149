#pragma once
// The palette positions the small controls (controls.h) read their colours
// from: a caller's palette holds these roles at these places.

#include <cstddef>
#include <span>

#include "oskel/element.h"

namespace oskel {

enum class ControlColour : std::size_t {
  separator = 2,
  text = 3,    // active icons, keycap text, a selected draw button
  muted = 4,   // idle icons
  accent = 6,  // the first of the accents an active button fills with
  keycap = 6,
  hover = 10,
  pressed = 11,
};

inline const Color& control_colour(std::span<const Color> palette, ControlColour role) {
  return palette[static_cast<std::size_t>(role)];
}

// Accent `n` (0 the first) of the entries from `ControlColour::accent` on.
inline const Color& accent_colour(std::span<const Color> palette, std::size_t n) {
  return palette[static_cast<std::size_t>(ControlColour::accent) + n];
}

}  // namespace oskel
