/*
 * Builds two strips of the main window: the search field with its palette and settings buttons,
 * and a status line with a message on the left and the capture state on the right. Both builders
 * read a const AppState and return a new element tree, so building changes nothing in the state.
 * Changes happen later, in the attached handlers, which are given the mutable state when the user
 * types or presses.
 */
#include "kiv-app/app_actions.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/palette_overlay.h"
#include "kiv-i18n/translate.h"
#include "kiv-keys/chord_text.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/keycaps.h"
#include "oskel/constructors.h"
#include "oskel/edit_binding.h"

namespace kiv::app {

namespace {

using oskel::AlignKeyword;
using oskel::CursorKind;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;

// Lets the text box reach its model for editing. search_row sees the state as const, so typed
// edits go through this accessor with the mutable state supplied at that moment.
oskel::EditModel& search_model_of(AppState& state) {
  return state.search_field;
}

}  // namespace

Element search_row(const AppState& state, const ui::Palette& palette) {
  const float weight = text_weight(state.settings);
  const bool focused = state.search_field.focused;
  oskel::TextStyle style;
  style.font_size = 13;
  style.weight = weight;
  style.line_height = 19.5f;
  Element box =
      ui::flex_fill(oskel::text_box_element(state.search_field, style))
          .key("search")
          .single_line()
          .color(palette.text)
          .hint(i18n::i18n_translate(state.language, "search.placeholder"))
          .edits<AppState>(search_model_of)
          .on_change<AppState>([](AppState& s, HandlerContext&) { list_change_reset(s); });
  // Has to run before the box is moved into the field below; after that move `box` no longer holds
  // the element.
  ui::field_colors(box, palette);

  Element field =
      ui::flex_fill(Element().key("search-field").row())
          .height(28)
          .radius(12)
          .padding_left(8)
          .padding_right(2)
          .gap(6)
          .align_items(AlignKeyword::center)
          .background(palette.dark ? with_alpha(palette.border, 0.3f) : oskel::kTransparent)
          .border(focused ? palette.accent : palette.border, 1)
          .child(oskel::icon_element("lucide-search", 14).color(palette.muted))
          .child(std::move(box));
  if (focused) field = std::move(field).focus_ring(with_alpha(palette.accent, 0.5f), 3, 0);
  // The clear button is appended last, and only while there is text, so with an empty query the
  // field holds just the icon and the text box.
  if (!state.search_field.text.empty())
    field = std::move(field).child(square_icon_button("search-clear", "lucide-x", palette, 24, 12)
                                       .on_press<AppState>([](AppState& s, HandlerContext&, Point) {
                                         oskel::edit_model_clear(s.search_field);
                                       }));

  // Height and minimum width are both 28, so the button is at least square, while a longer chord
  // label can still widen it.
  Element palette_button =
      Element()
          .key("palette")
          .row()
          .height(28)
          .min_width(28)
          .padding_x(4)
          .radius(9.6f)
          .centred()
          .second_fill(palette.fill)
          .cursor(CursorKind::Pointer)
          .child(ui::keycap_hint(keys::chord_display_label("Mod+K"), palette, palette.muted, 18))
          .on_press<AppState>([](AppState& s, HandlerContext&, Point) { open_palette(s); });
  Element settings_button =
      square_icon_button("settings", "lucide-settings", palette, 28, 14)
          .on_press<AppState>([](AppState& s, HandlerContext&, Point) { open_settings(s); });
  return Element()
      .key("search-row")
      .row()
      .gap(6)
      .padding_x(10)
      .padding_bottom(6)
      .align_items(AlignKeyword::center)
      .child(std::move(field))
      .child(std::move(palette_button))
      .child(std::move(settings_button));
}

Element status_row(const AppState& state, const ui::Palette& palette) {
  const float weight = text_weight(state.settings);
  const i18n::UiLanguage language = state.language;
  // One message wins, in this order: toast, marked count, open count. With a toast showing and 3
  // notes marked, the toast text appears; once the toast is gone, the selected message with n = 3
  // takes its place.
  std::string left;
  if (state.toast) {
    left = state.toast->text;
  } else if (!state.marked_ids.empty()) {
    left = i18n::i18n_translate(language, "status.selected",
                                {{"n", static_cast<std::int64_t>(state.marked_ids.size())}});
  } else {
    left = i18n::i18n_translate(language, "status.open",
                                {{"n", static_cast<std::int64_t>(open_note_count(state))}});
  }
  // Stays empty unless a case below fills it. The empty label is still added to the row, so
  // space_between keeps two children to push apart.
  std::string right;
  switch (state.tray_state) {
    case KeySourceStatus::starting:
      right = i18n::i18n_translate(language, "capture.starting");
      break;
    case KeySourceStatus::live:
      right = i18n::i18n_translate(language, "capture.live");
      break;
    case KeySourceStatus::denied:
      right = i18n::i18n_translate(language, "capture.denied");
      break;
    case KeySourceStatus::failed:
      break;  // a failure shows as a banner instead
  }
  auto status_text = [&](const std::string& text) {
    return tabular_figures(ui::text_line(text, 11, weight, 16.5f, palette.muted));
  };
  // The left label may shrink down to zero width and truncates, so a long toast gives way to the
  // capture label on the right.
  return Element()
      .key("status-row")
      .row()
      .padding_x(10)
      .padding_bottom(6)
      .align_items(AlignKeyword::center)
      .justify_content(AlignKeyword::space_between)
      .child(status_text(left).key("status-left").single_line().truncate().shrink(1).min_width(0))
      .child(status_text(right).key("status-right"));
}

}  // namespace kiv::app
