#pragma once
// The six tray glyphs as small SVG line drawings, and the colour the
// tray page draws each in.

#include <array>
#include <string>
#include <string_view>

#include "kiv-ui/palette.h"

namespace kiv::settings_window {

// In the order the tray page shows them.
inline constexpr std::array<std::string_view, 6> kTrayGlyphStyles = {"fold",  "dot",   "pin",
                                                                     "inbox", "shift", "drov"};

// The style the "trayIcon" setting names; anything else is "drov".
std::string_view tray_style_of(std::string_view setting);

// One 32 × 32 SVG document stroked in `colour` ("#rrggbb"); an unknown style
// draws the fold.
std::string tray_glyph_svg(std::string_view style, std::string_view colour);

// The text colour for the selected style, three quarters of the way from
// the surface colour to it for the others; mixed in sRGB, as "#rrggbb".
std::string tray_glyph_colour(const ui::Palette& palette, bool selected);

}  // namespace kiv::settings_window
