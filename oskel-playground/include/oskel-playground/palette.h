#pragma once
// The sixteen colours of the playground's own chrome, light or dark. The
// application's colours apply only to what runs on the stage.

#include <array>

#include "oskel/geometry.h"

namespace oskel {

// Roles of the colours the playground views use.
enum class PlaygroundColour : std::size_t {
  background = 0,  // window and stage background, closed bar
  surface = 1,     // filter box, variants and triggers lists
  box_border = 2,
  text = 3,      // primary text, active icons
  muted = 4,     // secondary text and icons
  hairline = 5,  // dividers, the closed bar's top line, preset outline
  selection_light = 6,
  selection_dark = 7,
  hover = 10,
  pressed = 11,
};

struct PlaygroundPalette {
  std::array<Color, 16> colours;
  const Color& operator[](PlaygroundColour c) const { return colours[static_cast<std::size_t>(c)]; }
  const Color& operator[](std::size_t n) const { return colours[n]; }
  // The selection colour of a light (false) or dark (true) appearance.
  const Color& selection(bool dark) const {
    return (*this)[dark ? PlaygroundColour::selection_dark : PlaygroundColour::selection_light];
  }
};

PlaygroundPalette playground_palette(bool dark);

}  // namespace oskel
