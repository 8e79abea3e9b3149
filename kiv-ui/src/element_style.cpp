/*
 * Small builders for layout, text and field colours that the window code chains together. The
 * layout helpers take an element by value, change its style and hand it back, so a caller must use
 * the returned element. `field_colors` instead changes a box in place.
 */
#include "kiv-ui/element_style.h"

#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace kiv::ui {

using kiv::flex::Length;
using oskel::Element;

// The zero basis makes growing siblings share the whole space evenly instead of only what their
// contents leave over.
Element flex_fill(Element element) {
  oskel::layout_style_set(element.style, [](oskel::ExpandedStyle& style) {
    style.flex_grow = 1;
    style.flex_shrink = 1;
    style.flex_basis = Length::pt(0);
  });
  return element;
}

Element width_fraction(Element element, float fraction) {
  oskel::layout_set_size_fraction(element.style, oskel::kWidth, fraction);
  return element;
}

Element height_fraction(Element element, float fraction) {
  oskel::layout_set_size_fraction(element.style, oskel::kHeight, fraction);
  return element;
}

// A side passed as nullopt keeps the margin it already had; passing 0 sets it to zero.
Element margins(Element element, std::optional<float> left, std::optional<float> right,
                std::optional<float> top, std::optional<float> bottom) {
  oskel::layout_style_set(element.style, [&](oskel::ExpandedStyle& style) {
    if (left) style.margin.left = Length::pt(*left);
    if (right) style.margin.right = Length::pt(*right);
    if (top) style.margin.top = Length::pt(*top);
    if (bottom) style.margin.bottom = Length::pt(*bottom);
  });
  return element;
}

Element min_height(Element element, float points) {
  oskel::layout_set_size(element.style, oskel::kMinHeight, points);
  return element;
}

Element text_line(std::string_view text, float size, float weight, float line_height,
                  oskel::Color color) {
  Element element = oskel::text_element(text);
  // Starting from the constructor's own style keeps every setting other than size, weight and line
  // height.
  oskel::TextStyle style = element.text ? element.text->style : oskel::TextStyle{};
  style.font_size = size;
  style.weight = weight;
  style.line_height = line_height;
  return std::move(element).font(std::move(style)).color(color);
}

oskel::Color selection_wash(const Palette& palette) {
  return oskel::with_alpha(palette.accent, 0.25f);
}

void field_colors(oskel::Element& box, const Palette& palette) {
  if (!box.edit_binding) return;
  box.edit_binding->hint_color = palette.muted;
  box.edit_binding->edit_colors.selection = selection_wash(palette);
  // The text paints with the colours as they are now.
  oskel::element_sync_edit_text(box);
}

}  // namespace kiv::ui
