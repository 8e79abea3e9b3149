/*
 * Builds the controls that the settings pages are put together from, as element trees made from
 * the view and state passed in. A row starts in setting_row, may get a hint from
 * setting_row_place, has its optional parts filled in by the caller and becomes an element in
 * setting_row_finish. setting_row_wide then groups finished rows under a heading, on a card or
 * flat. Switches and segments hand a press to the caller's callback, and text fields take their
 * content from the state. open_settings_menu is the one function here that writes to the window
 * state itself.
 */
#include "kiv-win-settings/settings_widgets.h"

#include "kiv-ui/element_style.h"
#include "kiv-ui/keycaps.h"
#include "oskel/constructors.h"

namespace kiv::settings_window {

namespace {

using oskel::AlignKeyword;
using oskel::Element;
using oskel::with_alpha;

constexpr oskel::Color kBlack{0, 0, 0, 1};

}  // namespace

// Starts a row with only its label and key; hint, leading, below and controls stay empty until the
// caller sets them. The label is itself a row with a gap of 6, so more elements can stand beside
// the text. The key is kept bare because setting_row_finish adds the prefix and compares the bare
// form with the highlight.
SettingRow setting_row(std::string key, std::string_view label, const SettingsView& view) {
  Element text = ui::text_line(label, 13, view.weight, 16, view.palette.text).wrap();
  return SettingRow{
      .label = Element().row().gap(6).align_items(AlignKeyword::center).child(std::move(text)),
      .hint = std::nullopt,
      .leading = std::nullopt,
      .below = std::nullopt,
      .key = std::move(key),
      .controls = {}};
}

// Takes the row by value and hands it back, so calls can be chained. An empty hint leaves the row
// as it was, including a hint set earlier. The line heights are 1.375 times the font size: 11
// gives 15.125 and 11.5 gives 15.8125.
SettingRow setting_row_place(SettingRow row, const SettingsView& view, std::string_view hint,
                             bool single_line) {
  if (hint.empty()) return row;
  if (single_line)
    row.hint = ui::text_line(hint, 11, 400, 15.125f, view.palette.muted).single_line().truncate();
  else
    row.hint = ui::text_line(hint, 11.5f, view.weight, 15.8125f, view.palette.muted).wrap();
  return row;
}

// Uses up the row, moving each part into the tree, so a row can be finished only once. From left
// to right come the leading element, the label with its hint, and the controls; the below element
// follows underneath at the full width of the row.
Element setting_row_finish(SettingRow row, const SettingsWindowState& state,
                           const SettingsView& view) {
  // The label column takes the spare width, which pushes the controls to the far end. Its minimum
  // width of 0 lets it get narrower than its text, so that a single-line hint can be cut short
  // instead of widening the row.
  Element label_column = ui::flex_fill(Element().column()).min_width(0).child(std::move(row.label));
  if (row.hint) label_column = std::move(label_column).child(std::move(*row.hint).margin_top(2));

  Element line = Element().row().min_height(28).gap(12).align_items(AlignKeyword::center);
  if (row.leading) line = std::move(line).child(std::move(*row.leading));
  line = std::move(line).child(std::move(label_column));
  // An empty controls row would still be a child of the line and cost it a gap of 12, so it is
  // left out.
  if (!row.controls.empty()) {
    Element controls = Element().row().gap(6).align_items(AlignKeyword::center);
    for (Element& control : row.controls) controls = std::move(controls).child(std::move(control));
    line = std::move(line).child(std::move(controls));
  }

  Element outer =
      Element().key("row-" + row.key).column().padding_x(14).padding_y(8).child(std::move(line));
  // The highlight holds the row's key without the "row-" prefix. A row with the key "theme" gets
  // the element key "row-theme" but is lit when the highlight is "theme".
  if (state.highlight && *state.highlight == row.key)
    outer = std::move(outer).background(with_alpha(view.palette.accent, 0.1f));
  if (row.below) outer = std::move(outer).child(std::move(*row.below));
  return outer;
}

// Scales the border colour's own alpha instead of replacing it, so a border that is already
// translucent gives a fainter line still: 0.5 becomes 0.35.
Element setting_separator(const SettingsView& view) {
  return ui::width_fraction(Element(), 1)
      .height(1)
      .background(with_alpha(view.palette.border, view.palette.border.a * 0.7f));
}

// Puts separators between rows only, never before the first or after the last: three rows get two
// lines, and a single row gets none. The outline is a shadow with no blur and a spread of 1, not a
// border.
Element setting_card(const SettingsView& view, std::vector<Element> rows) {
  Element list = ui::width_fraction(Element().column(), 1).radius(10);
  bool first = true;
  for (Element& row : rows) {
    if (!first) list = std::move(list).child(setting_separator(view));
    first = false;
    list = std::move(list).child(std::move(row));
  }
  return ui::width_fraction(Element().column(), 1)
      .radius(10)
      .background(view.palette.surface)
      .shadow({.x = 0, .y = 0, .blur = 0, .spread = 1, .color = view.palette.border})
      .shadow({.x = 0, .y = 1, .blur = 2, .spread = 0, .color = with_alpha(kBlack, 0.04f)})
      .child(std::move(list));
}

namespace {

Element section_title(std::string_view title, const SettingsView& view) {
  Element text = ui::text_line(title, 12, 600, 18, with_alpha(view.palette.text, 0.85f));
  // The style is copied from the text just built so that its size, weight and line height survive;
  // a fresh style would lose them when only the letter spacing is meant to change.
  oskel::TextStyle style = text.text ? text.text->style : oskel::TextStyle{};
  style.letter_spacing = 0.12f;
  return std::move(text).font(std::move(style));
}

}  // namespace

// Groups finished rows into a section. The trailing element belongs to the heading, so it is shown
// only when there is a title. A flat section adds its rows directly, with neither the card nor the
// separators.
Element setting_row_wide(const SettingsView& view, std::optional<std::string> title,
                         std::optional<Element> trailing, bool flat, std::vector<Element> rows) {
  Element section = ui::margins(Element().column(), std::nullopt, std::nullopt, std::nullopt, 24);
  if (title) {
    Element heading = ui::margins(Element().row(), std::nullopt, std::nullopt, std::nullopt, 8)
                          .min_height(24)
                          .padding_x(4)
                          .gap(12)
                          .justify_content(AlignKeyword::space_between)
                          .align_items(AlignKeyword::end)
                          .child(section_title(*title, view));
    if (trailing) heading = std::move(heading).child(std::move(*trailing));
    section = std::move(section).child(std::move(heading));
  }
  if (flat) {
    for (Element& row : rows) section = std::move(section).child(std::move(row));
    return section;
  }
  return std::move(section).child(setting_card(view, std::move(rows)));
}

namespace {

Element light_thumb_shadow(Element thumb, const ui::Palette& p) {
  if (p.dark) return thumb;
  return std::move(thumb).drop_shadow(oskel::Color{0, 0, 0, 0.22f}, 1, 2);
}

}  // namespace

// The switch keeps no state of its own. The caller passes the current value, and a press calls
// toggle with that same value, not the flipped one, so toggle has to work out and store the new
// value.
Element setting_switch(const SettingsView& view, std::string key, bool on, bool disabled,
                       SwitchToggle toggle) {
  const ui::Palette& p = view.palette;
  // In light mode the border colour and the background are both cream: the
  // off track takes the muted ink instead and the white thumb a soft shadow,
  // so an off switch still reads as a switch.
  const oskel::Color off_track = p.dark ? with_alpha(p.border, 0.8f) : with_alpha(p.muted, 0.32f);
  // In dark mode the thumb follows the state, as it has to stand out from the accent track when on
  // and from the dim track when off.
  const oskel::Color thumb = !p.dark ? oskel::kWhite : (on ? p.on_accent : p.text);
  // The thumb's offsets follow from the sizes. On a track 32 wide, a 16 wide thumb with a margin
  // of 1 sits at 1 when off and at 32 - 16 - 1 = 15 when on. Vertically, (18.4 - 16) / 2 = 1.2
  // centres it. A change to either size means working these out again.
  Element track = Element()
                      .key(key)
                      .kind_name("switch")
                      .size(32, 18.4f)
                      .radius(9.2f)
                      .background(on ? p.accent : off_track)
                      .spring_transition(0.25f, 0)
                      .child(light_thumb_shadow(
                          Element().key("thumb").size(16, 16).radius(8).background(thumb).absolute(
                              on ? 15.0f : 1.0f, 1.2f, std::nullopt, std::nullopt),
                          p));
  // Returns before focus, cursor and press handler are attached, so a disabled switch is not
  // merely faded but has nothing to react with.
  if (disabled) return std::move(track).opacity(0.5f);
  return std::move(track)
      .focusable()
      .focus_ring(with_alpha(p.accent, 0.5f), 3, 0)
      .cursor(oskel::CursorKind::Pointer)
      .on_press<SettingsWindowState>([toggle, on](SettingsWindowState& state,
                                                  oskel::HandlerContext&,
                                                  oskel::Point) { toggle(state, on); });
}

namespace {

// Filled by position in button_metrics, so the order of the fields matters: swapping two of them
// would still compile and quietly change the look.
struct ButtonMetrics {
  float height, radius, gap, icon, font, line;
};

ButtonMetrics button_metrics(ButtonSize size) {
  if (size == ButtonSize::dialog) return {32, 12, 6, 16, 14, 20};
  return {28, 9.6f, 4, 14, 12.8f, 19.2f};
}

}  // namespace

// Sets up look and focus only. No press handler is attached, so the caller has to add one to the
// element it gets back.
Element setting_button(const SettingsView& view, std::string key, std::string_view label,
                       ButtonLook look, std::string_view icon, ButtonSize size) {
  const ui::Palette& p = view.palette;
  const bool primary = look == ButtonLook::primary;
  const ButtonMetrics m = button_metrics(size);
  // A dialog's secondary button sits on a tinted footer: in dark mode the
  // border colour at 30 % keeps it apart from the fill.
  const oskel::Color rest = primary                                ? p.accent
                            : size == ButtonSize::dialog && p.dark ? with_alpha(p.border, 0.3f)
                                                                   : p.background;
  Element button = Element()
                       .key(key)
                       .kind_name("button")
                       .row()
                       .height(m.height)
                       .radius(m.radius)
                       .padding_x(10)
                       .gap(m.gap)
                       .min_width(0)
                       .align_items(AlignKeyword::center)
                       .press_scale(0.96f)
                       .focusable()
                       .focus_ring(with_alpha(p.accent, 0.5f), 3, 0)
                       .cursor(oskel::CursorKind::Pointer)
                       .background(rest)
                       .second_fill(primary ? ui::accent_hover(p, p.background) : p.fill);
  const oskel::Color ink = primary ? p.on_accent : p.text;
  if (!icon.empty()) button = std::move(button).child(oskel::icon_element(icon, m.icon).color(ink));
  Element text = ui::text_line(label, m.font, 500, m.line, ink).single_line();
  // Only dialog buttons cut a long label short with an ellipsis style truncation; the others just
  // stay on one line.
  if (size == ButtonSize::dialog) text = std::move(text).truncate();
  button = std::move(button).child(std::move(text));
  if (!primary) button = std::move(button).border(p.border, 1);
  return button;
}

Element setting_icon_button(const SettingsView& view, std::string key, std::string_view icon,
                            std::string_view label) {
  return Element()
      .key(key)
      .kind_name("button")
      .size(24, 24)
      .radius(9.6f)
      .centred()
      .press_scale(0.96f)
      .second_fill(view.palette.fill)
      .cursor(oskel::CursorKind::Pointer)
      .label(label)
      .child(oskel::icon_element(icon, 12).color(view.palette.muted));
}

// Draws the closed box only; the list of choices and the press handler are not attached here. The
// right padding of 28 keeps the shown text clear of the icon, which is positioned absolutely and
// so takes no room in the layout.
Element setting_combobox(const SettingsView& view, std::string key, std::string_view shown,
                         const std::vector<std::string>& labels) {
  const ui::Palette& p = view.palette;
  // The labels stacked at no height give the box the width of the widest.
  Element sizer = Element().column().height(0).opacity(0);
  for (const std::string& label : labels)
    sizer = std::move(sizer).child(ui::text_line(label, 12.5f, view.weight, 18.75f, p.text));
  // The shown text is measured as well, since it need not be one of the labels.
  sizer = std::move(sizer).child(ui::text_line(shown, 12.5f, view.weight, 18.75f, p.text));
  return Element()
      .key(std::move(key))
      .kind_name("combobox")
      .column()
      .height(28)
      .min_width(144)
      .padding_left(10)
      .padding_right(28)
      .justify_content(AlignKeyword::center)
      .radius(7)
      .background(p.background)
      .second_fill(p.fill)
      .border(p.border, 1)
      .drop_shadow(with_alpha(kBlack, 0.03f), 1, 0)
      .focusable()
      .focus_ring(with_alpha(p.accent, 0.5f), 3, 0)
      .cursor(oskel::CursorKind::Pointer)
      .child(ui::text_line(shown, 12.5f, view.weight, 18.75f, p.text).single_line().truncate())
      .child(std::move(sizer))
      .child(oskel::icon_element("lucide-chevrons-up-down", 12)
                 .color(p.muted)
                 .absolute(std::nullopt, 7.0f, 8.0f, std::nullopt));
}
// Splits a shortcut into single keys, with spaces between chords and pluses between the keys of a
// chord. "Ctrl+K Ctrl+S" gives Ctrl, K, Ctrl, S, and "Ctrl++" gives Ctrl and +. A single plus at
// the end, as in "Ctrl+", counts as a separator and adds no key. Empty text gives an empty list.
std::vector<std::string> split_key_labels(std::string_view text) {
  std::vector<std::string> keys;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    std::string_view word = text.substr(0, space);
    // Without a space left, the text becomes empty and the outer loop ends. Two spaces in a row
    // yield an empty word, which the inner loop skips, so no empty label comes out.
    text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
    while (!word.empty()) {
      if (word.front() == '+') {
        // A plus with nothing before it is the key; the one after it, if
        // any, separates it from the next key.
        keys.emplace_back("+");
        // For "++A" the first plus is the key and the second the separator, so both go and "A"
        // remains. For "+A" only one is dropped, or the A would be lost.
        word.remove_prefix(word.size() > 1 && word[1] == '+' ? 2 : 1);
        continue;
      }
      const std::size_t plus = word.find('+');
      keys.emplace_back(word.substr(0, plus));
      word = plus == std::string_view::npos ? std::string_view{} : word.substr(plus + 1);
    }
  }
  return keys;
}

// A minimum width equal to the height keeps a cap with one narrow glyph square, while longer
// labels widen it. The two shadows draw the edge: the first goes 1 out on each side, and the
// second, moved down by 1, makes the bottom edge 2 thick.
Element keycap_row(const SettingsView& view, const std::vector<std::string>& labels) {
  const ui::Palette& p = view.palette;
  Element row = Element().row().gap(3).align_items(AlignKeyword::center);
  for (const std::string& label : labels)
    row = std::move(row).child(Element()
                                   .row()
                                   .height(22)
                                   .min_width(22)
                                   .padding_x(6)
                                   .radius(5)
                                   .centred()
                                   .background(p.background)
                                   .shadow({.spread = 1, .color = p.border})
                                   .shadow({.y = 1, .spread = 1, .color = p.border})
                                   .child(ui::shortcut_keycap_glyph(11.5f, label, p.text)));
  return row;
}

// Options are matched by id, so ids must be distinct within one control; they also go into the
// element keys, as in "theme-dark" for key "theme" and id "dark". If no id equals the selected
// one, no segment is lit.
Element setting_segmented(const SettingsView& view, std::string key,
                          const std::vector<SegmentOption>& options, std::string_view selected,
                          SegmentSelect select) {
  const ui::Palette& p = view.palette;
  Element track = Element()
                      .key(key)
                      .row()
                      .padding(2)
                      .radius(12)
                      .align_items(AlignKeyword::center)
                      .background(p.fill)
                      .border(p.border, 1);
  for (const SegmentOption& option : options) {
    const bool on = option.id == selected;
    // The handler runs after this function has returned, so it holds its own copies of the
    // callback and the id instead of referring to the caller's options. Pressing the lit segment
    // calls the callback too.
    Element segment =
        Element()
            .key(key + "-" + option.id)
            .kind_name("button")
            .row()
            .padding_x(10)
            .padding_y(4)
            .radius(9.6f)
            .align_items(AlignKeyword::center)
            .press_scale(0.96f)
            .cursor(oskel::CursorKind::Pointer)
            .label(option.label)
            .child(ui::text_line(option.label, 12, view.weight, 18, on ? p.text : p.muted))
            .on_press<SettingsWindowState>([select, id = option.id](SettingsWindowState& s,
                                                                    oskel::HandlerContext&,
                                                                    oskel::Point) {
              if (select) select(s, id);
            });
    if (on)
      segment = std::move(segment)
                    .background(p.surface)
                    .shadow({.y = 1, .blur = 3, .color = with_alpha(kBlack, 0.1f)})
                    .shadow({.y = 1, .blur = 2, .spread = -1, .color = with_alpha(kBlack, 0.1f)});
    track = std::move(track).child(std::move(segment));
  }
  return track;
}

// The radius is far more than half the height of about 20, so the ends come out fully round
// whatever the font size.
Element setting_pill(const SettingsView& view, std::string_view text, oskel::Color ink,
                     oskel::Color fill, oskel::Color border) {
  return Element()
      .row()
      .padding_x(8)
      .padding_y(2)
      .radius(999)
      .align_items(AlignKeyword::center)
      .background(fill)
      .border(border, 1)
      .child(ui::text_line(text, 10.5f, view.weight, 15.75f, ink).single_line());
}

// The key ties the parts together: it finds the edit model in the state, names the field and, with
// "-box" added, names the frame around it.
Element setting_text_field(const SettingsWindowState& state, const SettingsView& view,
                           TextFieldSpec spec) {
  const ui::Palette& p = view.palette;
  // A stand-by model for a field the state has no model for yet. A secret field starts empty and
  // masked, and its initial text is ignored.
  oskel::EditModel shown =
      oskel::edit_model_from_str(spec.secret ? std::string_view{} : spec.initial);
  if (spec.secret) oskel::edit_set_secure(shown, true);
  const auto found = state.field_models.find(spec.key);
  // Once the state holds a model for this key, it wins, and a later change to the initial text no
  // longer shows. The reference may point to the local model above, so it must not be kept beyond
  // this function.
  const oskel::EditModel& model = found == state.field_models.end() ? shown : found->second;
  oskel::TextStyle style;
  style.font_size = spec.font_size;
  style.weight = spec.weight.value_or(view.weight);
  style.line_height = spec.line_height;
  Element field = ui::flex_fill(oskel::text_box_element(model, style))
                      .key(spec.key)
                      .single_line()
                      .color(p.text)
                      .selection_color(ui::selection_wash(p))
                      .label(spec.label.empty() ? spec.placeholder : spec.label)
                      .hint(spec.placeholder)
                      .edit_accessor(std::move(spec.accessor));
  if (spec.submit) field = std::move(field).on_submit(std::move(spec.submit));
  // The hint colour lives in the edit binding, so it can be set only after the element has one.
  if (field.edit_binding) field.edit_binding->hint_color = p.muted;
  Element box = Element().key(spec.key + "-box").row();
  box = spec.full_width ? ui::width_fraction(std::move(box), 1) : std::move(box).width(spec.width);
  box = std::move(box)
            .height(28)
            .padding_x(10)
            .radius(12)
            .align_items(AlignKeyword::center)
            .border(model.focused ? p.accent : p.border, 1)
            .child(std::move(field));
  // In light mode the box gets no fill of its own and shows what lies behind it.
  if (p.dark) box = std::move(box).background(with_alpha(p.border, 0.3f));
  if (model.focused) box = std::move(box).focus_ring(with_alpha(p.accent, 0.5f), 3, 0);
  return box;
}

// Stores the menu in the state, replacing one that was there before; the anchor is the key it is
// opened for. The loop has to run first, because the items are moved into the menu afterwards.
void open_settings_menu(SettingsWindowState& state, std::string anchor,
                        std::vector<SettingsMenuItem> items, std::string_view current,
                        SettingsMenuAction on_select) {
  // Headings are passed over even when their value equals the current one. If nothing matches, the
  // index stays 0.
  std::size_t highlighted = 0;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (!items[i].heading && items[i].value == current) {
      highlighted = i;
      break;
    }
  state.settings_menu = SettingsMenu{std::move(anchor), std::move(items),
                                     std::make_shared<SettingsMenuAction>(std::move(on_select)),
                                     highlighted, std::string(current)};
}

}  // namespace kiv::settings_window
