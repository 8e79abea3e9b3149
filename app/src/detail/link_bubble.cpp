/*
 * Builds the parts of a small floating bubble for a link: an icon for its kind, an open button,
 * and the frame that places them around one line of text. It sets no press handlers, so whoever
 * assembles the bubble adds them.
 */
#include "kiv-app/link_bubble.h"

#include <optional>

#include "kiv-ui/element_style.h"
#include "oskel/constructors.h"

namespace kiv::app {

using oskel::Element;

Element link_open_button(const ui::Palette& palette) {
  return Element()
      .key("link-open")
      .kind_name("button")
      .size(24, 24)
      .radius(6)
      .centred()
      .second_fill(palette.fill)
      .cursor(oskel::CursorKind::Pointer)
      .child(oskel::icon_element("lucide-external-link", 12).color(palette.muted));
}

Element link_kind_icon(bool file, const ui::Palette& palette) {
  return Element().size(14, 14).centred().child(
      oskel::icon_element(file ? "lucide-file" : "lucide-globe", 12).color(palette.muted));
}

// The text gets what is left and is cut when too long: of the 220 at most, padding, gaps, icon and
// button use 61, leaving about 159. Its min_width(0) lets it shrink below its full width.
Element link_bubble_frame(const ui::Palette& palette, float left, float top, Element icon,
                          std::string_view text, float weight, Element open_button) {
  return Element()
      .key("link-bubble")
      .kind_name("button")
      .row()
      .absolute(left, top, std::nullopt, std::nullopt)
      .height(30)
      .max_width(220)
      .padding_left(8)
      .padding_right(3)
      .gap(6)
      .radius(9)
      .align_items(oskel::AlignKeyword::center)
      .background(palette.surface)
      .border(palette.border, 1)
      // Drawn in a little from the edges so it reads as lifted, not haloed.
      .shadow(oskel::BoxShadow{.y = 4, .blur = 12, .spread = -2, .color = {0, 0, 0, 0.18f}})
      .child(std::move(icon))
      .child(ui::text_line(text, 12, weight, 16, palette.text)
                 .single_line()
                 .truncate()
                 .shrink(1)
                 .min_width(0))
      .child(std::move(open_button));
}

}  // namespace kiv::app
