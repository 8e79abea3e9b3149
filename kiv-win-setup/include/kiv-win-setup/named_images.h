#pragma once
// Pictures the setup windows draw from SVG text (scheme miniatures, the
// tray glyph, small icons), kept per thread under a name: the latest
// picture of each name stays alive for the next commit, and the same text
// is never rendered twice in a row.

#include <string>
#include <string_view>

#include "oskel/element.h"

namespace kiv::setup {

// An element of `width` × `height` points showing the SVG, rendered at
// twice that size; an SVG that cannot be rendered leaves it empty.
oskel::Element named_svg_picture(std::string_view name, const std::string& svg, float width,
                                 float height);

}  // namespace kiv::setup
