#pragma once
// The material every window shares: a card, a window backdrop, the frame of
// a small window (a card on a backdrop) and an accent wash.

#include "kiv-ui/palette.h"
#include "oskel/element.h"

namespace kiv::ui {

// A group with corner radius 12, the palette's background, a one-point
// outline and a top light.
oskel::Element card_surface(const Palette& palette);

// A base with a vertical grey gradient whose solid colour is its last stop
// (a window larger than the gradient shows no seam), and a soft radial glow
// over it. The base pads its content by 7 points and spaces its children 7
// points apart.
oskel::Element backdrop_gradient(const Palette& palette);

// The backdrop holding a card that holds `content`; both fill their parent.
oskel::Element panel_backdrop(const Palette& palette, oskel::Element content);

// The element with a quarter-turn wash from the accent at 16% to nothing.
oskel::Element fade_gradient(oskel::Element element, const Palette& palette);

}  // namespace kiv::ui
