#pragma once
// Elements that need more than the defaults to be valid: text, icons, images,
// and gradients with their stops put in order.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "oskel/element.h"

namespace oskel {

// Kind "text": size 13, weight 400, white, no wrap. An empty text allocates
// nothing for the string.
Element text_element(std::string_view text);
Element text_element_from_string(std::string text);
// Kind "icon": s × s points, tinted white until .color() says otherwise.
Element icon_element(IconHandle icon, float size);
// The built-in icon of that name (icon_set.h); an unknown name is said once
// on standard error and gives an icon element that draws nothing.
Element icon_element(std::string_view name, float size);
// Kind "image": the shape painted as the element's content.
Element image_element(VectorShape shape);

// The child that ends its parent's children: a view that appends a run of
// children and may stop early ends it here; neither this child nor any
// appended after it is shown.
Element end_of_children();

// A vertical scroll box keyed "scroll" around `child`, between `min_lines`
// and `max_lines` of the child's text lines tall (at least one line); a
// child without text makes a box of no height.
Element scroll_box_lines(Element child, uint32_t min_lines, uint32_t max_lines);

struct GradientGeometry {
  uint32_t kind = 0;
  float values[4] = {0, 0, 0, 0};
};
// Stops with finite offsets, clamped to 0..1, sorted (stable), at most 8; a
// single stop paints its colour across; none is no gradient.
std::optional<Gradient> normalize_gradient_stops(std::span<const GradientStop> stops,
                                                 GradientGeometry geometry);

}  // namespace oskel
