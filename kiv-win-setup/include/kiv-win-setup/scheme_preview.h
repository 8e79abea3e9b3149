#pragma once
// The preferences step's scheme cards: a miniature of the main window in
// the scheme's colours (drawn from SVG), with its caption below.

#include <string>
#include <string_view>

#include "kiv-core/settings.h"
#include "kiv-ui/palette.h"
#include "oskel/element.h"

namespace kiv::setup {

// "#rrggbb" of an element colour (already sRGB-encoded); alpha dropped.
std::string palette_hex(oskel::Color color);
// The shortest decimal that reads back as the same single-precision value.
std::string svg_number(float value);
// Appends the miniature's shapes in `palette` to `svg`.
void scheme_preview_scene(std::string& svg, const ui::Palette& palette);
// The whole SVG document of one scheme's miniature ("system" splits light
// and dark along a slant).
std::string scheme_preview_svg(std::string_view scheme, const core::Settings& settings);
oskel::Element scheme_preview_card(std::string_view scheme, std::string_view caption, bool selected,
                                   const core::Settings& settings, const ui::Palette& palette,
                                   float weight);

}  // namespace kiv::setup
