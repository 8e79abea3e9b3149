/*
 * Composes buttons, keycaps and a separator from plain elements, and turns key chords into the
 * text shown for them. Colours come from the palette or from the caller, and nothing is kept
 * between calls. Each builder threads one element through chained setters by moving it, so the
 * result has to be assigned back after every conditional step.
 */
#include "oskel/controls.h"

#include "base/utf8.h"
#include "oskel/constructors.h"
#include "oskel/control_colours.h"

namespace oskel {

namespace {

// A text element whose style is the default but for size and weight.
Element sized_text(std::string_view text, float size, float weight, Color color) {
  TextStyle style;
  style.font_size = size;
  style.weight = weight;
  return text_element(text).font(std::move(style)).color(color);
}

}  // namespace

Element icon_button(Palette palette, std::string_view key, IconHandle icon, std::string_view label,
                    bool active, size_t accent, EventHandler on_press) {
  using C = ControlColour;
  Element e = Element().key(key).size(24, 24).centred();
  // The accent index is read only for an active button. Its fill is used for both background and
  // second fill, while an inactive button has a transparent background and the hover colour as its
  // second fill.
  if (active) {
    const Color& fill = accent_colour(palette, accent);
    e = std::move(e).background(fill).second_fill(fill);
  } else {
    e = std::move(e).background(kTransparent).second_fill(control_colour(palette, C::hover));
  }
  return std::move(e)
      .further_color(control_colour(palette, C::pressed))
      .radius(6)
      .child(icon_element(icon, 16).color(control_colour(palette, active ? C::text : C::muted)))
      .kind_name("button")
      .label(label)
      .tooltip(label)
      .on_press(std::move(on_press));
}

// The key keeps a cap's identity among its siblings across commits, and is
// what tools and tests look a cap up by.
Element keycap(Palette palette, std::string_view shown) {
  return Element()
      .key("cap")
      .height(20)
      .min_width(22)
      .padding_x(6)
      .radius(4)
      .centred()
      .background(control_colour(palette, ControlColour::keycap))
      .child(sized_text(shown, 12, 500, control_colour(palette, ControlColour::text)));
}

std::string key_label(char32_t c) {
  // Space has no visible glyph, so it is spelled out. Lower-case ASCII letters become capitals, as
  // 'q' gives 16 + 'A' = 'Q', and other characters are written unchanged as UTF-8.
  if (c == U' ') return "Space";
  if (c >= U'a' && c <= U'z') return std::string(1, static_cast<char>(c - U'a' + 'A'));
  std::string out;
  kiv::append_utf8(out, c);
  return out;
}

std::string shortcut_label(KeyChord shortcut) {
  std::string label;
  for (const std::string& part : shortcut_label_parts(shortcut)) {
    // The plus goes in only once the label holds text, so parts "Ctrl" and "K" give "Ctrl+K", and
    // a chord without parts gives an empty label.
    if (!label.empty()) label += '+';
    label += part;
  }
  return label;
}

Element draw_separator(Palette palette) {
  return Element().size(1, 16).margin_x(2).background(
      control_colour(palette, ControlColour::separator));
}

Element draw_icon_button(std::string key, Palette palette, bool selected, bool enabled) {
  Element e = Element().size(24, 24).radius(8).centred();
  e.key_text = std::move(key);
  const Color& text = control_colour(palette, ControlColour::text);
  // A selected button is filled with the text colour itself; otherwise that colour appears only as
  // a second fill at an alpha of 0.1.
  e = selected ? std::move(e).background(text) : std::move(e).second_fill(with_alpha(text, 0.1f));
  // Being disabled affects only how the button looks here: it is dimmed and gets no cursor. No
  // press handler is attached in either case.
  if (enabled) return std::move(e).cursor(CursorKind::Default);
  return std::move(e).opacity(0.4f);
}

Element draw_labelled_button(std::string_view key, std::string_view label,
                             std::string_view shortcut, Color label_color, Color keycap_color) {
  Element e = Element()
                  .key(key)
                  .height(24)
                  .padding_x(8)
                  .gap(4)
                  .align_items(AlignKeyword::center)
                  .radius(9.6f)
                  .child(sized_text(label, 12, 500, label_color));
  if (shortcut.empty()) return e;
  size_t from = 0;
  // Each space-separated part gets its own cap. For "Ctrl K" the first pass takes 0 to 4 and moves
  // to 5, the second takes 5 to 6 and moves to 7, which ends the loop. Because the test is <=, a
  // trailing space yields one last empty cap, as do two spaces in a row.
  while (from <= shortcut.size()) {
    size_t space = shortcut.find(' ', from);
    if (space == std::string_view::npos) space = shortcut.size();
    std::string_view part = shortcut.substr(from, space - from);
    e = std::move(e).child(Element()
                               .height(16)
                               .min_width(16)
                               .padding_x(4)
                               .radius(4)
                               .border(with_alpha(keycap_color, 0.45f), 1)
                               .centred()
                               .child(sized_text(part, 10, 500, keycap_color)));
    from = space + 1;
  }
  return e;
}

}  // namespace oskel
