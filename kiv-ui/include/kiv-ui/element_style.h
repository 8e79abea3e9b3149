#pragma once
// Layout and text settings the element builders have no shorthand for,
// shared by the windows' views.

#include <optional>
#include <string_view>

#include "kiv-ui/palette.h"
#include "oskel/element.h"

namespace kiv::ui {

// Flex grow 1, shrink 1, basis 0: the element takes the room its siblings
// leave.
oskel::Element flex_fill(oskel::Element element);
// Width or height as a fraction of the parent (1 = 100%).
oskel::Element width_fraction(oskel::Element element, float fraction);
oskel::Element height_fraction(oskel::Element element, float fraction);
oskel::Element margins(oskel::Element element, std::optional<float> left,
                       std::optional<float> right, std::optional<float> top,
                       std::optional<float> bottom);
oskel::Element min_height(oskel::Element element, float points);

// A text element: size, weight, line height and colour in one call.
oskel::Element text_line(std::string_view text, float size, float weight, float line_height,
                         oskel::Color color);

// A text box in the palette's colours: the hint muted, the selection a
// light wash of the accent (readable in light and dark themes alike). The
// caret keeps the text's colour. Does nothing to an element that is no box.
void field_colors(oskel::Element& box, const Palette& palette);
// The wash every selectable or editable text of a window is selected with:
// the framework's own white wash would vanish on a light backdrop.
oskel::Color selection_wash(const Palette& palette);

}  // namespace kiv::ui
