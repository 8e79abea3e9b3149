/*
 * Builds a small text button and a row that pairs a key chord with its translated label. Both draw
 * their text through `text_line` and take their colours from the palette, so they must be built
 * again when it changes.
 */
#include "kiv-ui/hint_buttons.h"

#include "kiv-ui/element_style.h"
#include "kiv-ui/keycaps.h"

namespace kiv::ui {

using oskel::BoxShadow;
using oskel::Color;
using oskel::Element;

Element text_button_look(const Palette& palette, std::string_view key, std::string_view label,
                         bool raised) {
  Color fill{0, 0, 0, 0};
  // An unraised button keeps a fully transparent fill. Raised, it gets a 10% white veil on dark
  // palettes and the opaque background colour on light ones.
  if (raised) fill = palette.dark ? Color{1, 1, 1, 0.1f} : palette.background;
  // The shadow is always there, so raising a button animates its values
  // instead of adding a record.
  BoxShadow shadow;
  if (raised) {
    shadow.y = 0.5f;
    shadow.blur = 1;
    shadow.color = {0, 0, 0, 0.2f};
  }
  const Color ink = raised ? palette.text : palette.muted;
  return Element()
      .kind_name("button")
      .key(key)
      .height(20)
      .padding_x(8)
      .corner_radius(6)
      .cursor(oskel::CursorKind::Pointer)
      .background(fill)
      .shadow(shadow)
      .align_items(oskel::AlignKeyword::center)
      .child(text_line(label, 11, 500, 15, ink));
}

Element shortcut_hint_row(const Palette& palette, std::string_view chord,
                          const i18n::TranslateFn& translate, std::string_view label_key,
                          std::span<const i18n::Arg> arguments, bool medium) {
  return Element()
      .row()
      .gap(6)
      .align_items(oskel::AlignKeyword::center)
      .child(keycap_hint(chord, palette, palette.muted, 20))
      .child(text_line(translate(label_key, arguments), 13, medium ? 500 : 400, 17.875f,
                       palette.muted));
}

}  // namespace kiv::ui
