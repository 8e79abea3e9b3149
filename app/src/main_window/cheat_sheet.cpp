#include "kiv-app/cheat_sheet.h"

#include <array>
#include <string_view>

#include "kiv-app/main_window_view.h"
#include "kiv-app/note_list_view.h"
#include "kiv-i18n/translate.h"
#include "kiv-keys/chord_text.h"
#include "kiv-ui/element_style.h"
#include "kiv-ui/keycaps.h"
#include "oskel-layout/layout_style.h"

namespace kiv::app {

namespace {

using oskel::AlignKeyword;
using oskel::Color;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;

struct CheatRow {
  std::string_view action;
  std::string_view extra;  // shown after the bound chord; empty for none
};
struct CheatGroup {
  std::string_view title;
  std::span<const CheatRow> rows;
};

constexpr std::array<CheatRow, 6> kMove{{{"focusNext", "J"},
                                         {"focusPrev", "K"},
                                         {"extendNext", "Shift+J"},
                                         {"extendPrev", "Shift+K"},
                                         {"open", ""},
                                         {"dismiss", ""}}};
constexpr std::array<CheatRow, 2> kKiv{{{"archive", ""}, {"delete", ""}}};
constexpr std::array<CheatRow, 4> kApp{
    {{"compose", ""}, {"toggleView", ""}, {"undo", ""}, {"cheatsheet", "Mod+Slash"}}};
constexpr std::array<CheatGroup, 3> kGroups{
    {{"cheat.move", kMove}, {"cheat.kiv", kKiv}, {"cheat.app", kApp}}};

Element section_title(const ui::Palette& palette, std::string_view text, float weight) {
  return Element().row().padding_x(2).padding_bottom(4).child(
      ui::text_line(text, 11, weight, 15.5f, palette.muted));
}

Element cheat_row(const ui::Palette& palette, std::string_view label, std::string_view chord,
                  float weight) {
  return Element()
      .row()
      .gap(12)
      .align_items(AlignKeyword::center)
      .child(ui::text_line(label, 13, weight, 18.5f, palette.text)
                 .single_line()
                 .truncate()
                 .shrink(1)
                 .min_width(0))
      .child(ui::keycap_hint(chord, palette, palette.text, 18));
}

}  // namespace

Element cheat_sheet_overlay(const AppState& state, const ui::Palette& palette,
                            std::optional<float> window_height) {
  const core::Settings& settings = state.settings;
  const float weight = text_weight(settings);
  auto text = [&](std::string_view key) { return i18n::i18n_translate(state.language, key); };

  Element anywhere =
      Element().column().child(section_title(palette, text("cheat.anywhere"), weight));
  if (settings.fn_dictate)
    anywhere = std::move(anywhere).child(
        cheat_row(palette, text("cheat.dictate"), text("cheat.holdFn"), weight));
  if (!settings.dictate_capture.empty())
    anywhere = std::move(anywhere).child(
        cheat_row(palette, text("cheat.dictate"),
                  capture_hold_label(settings.dictate_capture, state.language), weight));
  if (!settings.annotate_out.empty())
    anywhere = std::move(anywhere).child(
        cheat_row(palette, text("cheat.annotate"),
                  keys::capture_chord_label(settings.annotate_out, state.language), weight));

  Element groups = Element().column().gap(12).child(std::move(anywhere));
  for (const CheatGroup& group : kGroups) {
    Element column = Element().column().child(section_title(palette, text(group.title), weight));
    for (const CheatRow& row : group.rows) {
      const auto bound = settings.shortcuts.find(std::string(row.action));
      std::string label =
          keys::chord_display_label(bound == settings.shortcuts.end() ? "" : bound->second);
      if (!row.extra.empty()) label += "  " + keys::chord_display_label(row.extra);
      const std::string row_key = row.action == "toggleView"
                                      ? std::string("shortcut.toggleView")
                                      : "cheat.row." + std::string(row.action);
      column = std::move(column).child(cheat_row(palette, text(row_key), label, weight));
    }
    groups = std::move(groups).child(std::move(column));
  }

  Element header =
      ui::margins(Element()
                      .row()
                      .gap(12)
                      .justify_content(AlignKeyword::space_between)
                      .align_items(AlignKeyword::center)
                      .child(ui::text_line(text("cheat.title"), 13, 500, 19.5f, palette.text))
                      .child(ui::keycap_hint("Esc", palette, palette.muted, 18)),
                  std::nullopt, std::nullopt, std::nullopt, 8);
  Element content =
      Element().column().padding(12).child(std::move(header)).child(std::move(groups));
  Element scroll = Element().column().fill_width().min_height(0).scroll().child(std::move(content));
  oskel::layout_set_size(scroll.style, oskel::kMaxHeight,
                         window_height ? *window_height - 58 : 542.0f);
  Element sheet = Element()
                      .key("cheatsheet")
                      .column()
                      .margin_x(8)
                      .radius(16.8f)
                      .background(palette.surface)
                      .border(Color{0, 0, 0, 0.12f}, 1)
                      .drop_shadow(Color{0, 0, 0, 0.18f}, 16, 40)
                      .child(std::move(scroll))
                      .on_press(swallow_press());
  return Element()
      .key("cheatsheet-backdrop")
      .row()
      .absolute(0.0f, 0.0f, 0.0f, 0.0f)
      .fill()
      .background(Color{0, 0, 0, 0.35f})
      .on_press<AppState>([](AppState& s, HandlerContext&, Point) { s.cheat_open = false; })
      .child(Element().column().fill_width().padding_top(48).child(std::move(sheet)));
}

}  // namespace kiv::app
