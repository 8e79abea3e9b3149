#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_view.h"
#include "kiv-win-settings/tray_glyphs.h"

namespace kiv::settings_window {

namespace {

using oskel::Element;
using oskel::with_alpha;

template <bool core::Settings::*Member>
void toggle_setting(SettingsWindowState& state, bool was_on) {
  core::Settings edited = state.settings;
  edited.*Member = !was_on;
  commit_settings(state, std::move(edited));
}

// Drawn from the window's pool at 32 pixels; without a pool (a test that
// draws no pictures) the slot keeps its size.
Element tray_glyph(const SettingsWindowState& state, const ui::Palette& p, std::string_view style,
                   bool selected) {
  if (!state.image_pool) return Element().key("glyph").size(16, 16);
  const std::string colour = tray_glyph_colour(p, selected);
  return image_element(state.image_pool->named_svg(std::string(style) + colour,
                                                   tray_glyph_svg(style, colour), 16),
                       16, 16)
      .key("glyph");
}

Element tray_tile(const SettingsWindowState& state, const SettingsView& view,
                  std::string_view style, bool selected) {
  const ui::Palette& p = view.palette;
  const std::string label =
      i18n::i18n_translate(state.ui_language, "trayIcon." + std::string(style));
  Element tile = ui::flex_fill(Element())
                     .key("tray-" + std::string(style))
                     .kind_name("button")
                     .label(label)
                     .column()
                     .gap(8)
                     .radius(10)
                     .background(p.surface)
                     .padding_top(14)
                     .padding_bottom(8)
                     .press_scale(0.96f)
                     .cursor(oskel::CursorKind::Pointer)
                     .child(tray_glyph(state, p, style, selected))
                     .child(ui::text_line(label, 11, view.weight, 11, p.muted).single_line())
                     .on_press<SettingsWindowState>(
                         [style](SettingsWindowState& s, oskel::HandlerContext&, oskel::Point) {
                           core::Settings edited = s.settings;
                           edited.tray_icon = std::string(style);
                           commit_settings(s, std::move(edited));
                         });
  if (selected)
    return std::move(tile)
        .shadow({.spread = 3, .color = p.accent})
        .shadow({.spread = 1, .color = p.surface});
  return std::move(tile).shadow({.spread = 1, .color = p.border});
}

}  // namespace

Element menu_bar_page(const SettingsWindowState& state, const SettingsView& view) {
  const i18n::UiLanguage language = state.ui_language;
  const ui::Palette& p = view.palette;
  const std::string_view selected = tray_style_of(state.settings.tray_icon);

  const std::string title = i18n::i18n_translate(language, "settings.menuBar");
  Element tiles = ui::margins(Element().key("row-tray").kind_name("group").row(), -6, -6, -6, -6)
                      .gap(8)
                      .padding(6)
                      .radius(16)
                      .label(title);
  if (state.highlight && *state.highlight == "tray")
    tiles = std::move(tiles).background(with_alpha(p.accent, 0.1f));
  for (std::string_view style : kTrayGlyphStyles)
    tiles = std::move(tiles).child(tray_tile(state, view, style, style == selected));
  std::vector<Element> tray;
  tray.push_back(Element()
                     .column()
                     .child(std::move(tiles))
                     .child(ui::text_line(i18n::i18n_translate(language, "settings.trayHint"),
                                          11.5f, view.weight, 17.25f, p.muted)
                                .wrap()
                                .padding_x(4)
                                .margin_top(8)));

  std::vector<Element> windows;
  for (const auto& [key, label, hint, control, on, toggle] :
       {std::tuple{"dock", "settings.dock", "settings.dockHint", "dock-switch", state.settings.dock,
                   &toggle_setting<&core::Settings::dock>},
        std::tuple{"on-top", "settings.alwaysOnTop", "settings.alwaysOnTopHint", "on-top-switch",
                   state.settings.always_on_top,
                   &toggle_setting<&core::Settings::always_on_top>}}) {
    const std::string text = i18n::i18n_translate(language, label);
    SettingRow row = setting_row_place(setting_row(key, text, view), view,
                                       i18n::i18n_translate(language, hint), false);
    row.controls.push_back(setting_switch(view, control, on, false, toggle).label(text));
    windows.push_back(setting_row_finish(std::move(row), state, view));
  }

  return Element()
      .column()
      .child(ui::text_line(i18n::i18n_translate(language, "settings.lede.menubar"), 12.5f,
                           view.weight, 20, p.muted)
                 .wrap()
                 .max_width(403)
                 .margin_top(-4)
                 .padding_bottom(20))
      .child(setting_row_wide(view, title, std::nullopt, true, std::move(tray)))
      .child(setting_row_wide(view, i18n::i18n_translate(language, "settings.dockAndWindows"),
                              std::nullopt, false, std::move(windows)));
}

}  // namespace kiv::settings_window
