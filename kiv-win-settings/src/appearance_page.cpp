// The appearance page: colour scheme tiles, the themes for the light and
// dark modes with the accent, and the interface rows (contrast, size, font,
// weight, density, motion, reduce motion).

#include <array>

#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "kiv-win-settings/appearance_actions.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_view.h"
#include "oskel/constructors.h"

namespace kiv::settings_window {

namespace {

using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;
using oskel::with_alpha;

constexpr std::array<std::string_view, 3> kSchemes = {"system", "light", "dark"};
constexpr std::array<std::string_view, 6> kThemes = {"paper", "ink",  "midnight",
                                                     "moss",  "rose", "mono"};
struct AccentInfo {
  std::string_view name;
  std::uint32_t light;
  std::uint32_t dark;
};
constexpr std::array<AccentInfo, 5> kAccents = {{{"amber", 0x934800, 0xf0b429},
                                                 {"ink", 0x161616, 0xf4f1ea},
                                                 {"moss", 0x1a6b32, 0x74d392},
                                                 {"cobalt", 0x1d4ed8, 0x8eb4ff},
                                                 {"rose", 0xb4234a, 0xf2a3b2}}};

struct ChoiceRow {
  std::string_view key;  // row key; the combobox is key + "-select"
  std::string_view label_key;
  std::string_view hint_key;
  std::string core::Settings::*member;
  std::string_view prefix;  // label keys are prefix + value
  std::vector<std::string_view> values;
};

std::string t(const SettingsWindowState& state, std::string_view key,
              std::initializer_list<i18n::Arg> args = {}) {
  return i18n::i18n_translate(state.ui_language, key, args);
}

oskel::BoxShadow ring(float spread, oskel::Color colour) {
  return {.x = 0, .y = 0, .blur = 0, .spread = spread, .color = colour};
}

// A small picture of the main window in a theme's colours.
Element miniature(const ui::Palette& tile, std::string key) {
  const auto bar = [&](float width, oskel::Color colour) {
    return Element().width(width).height(3).radius(1.5f).background(colour);
  };
  return ui::width_fraction(Element().key(std::move(key)).column(), 1)
      .height(64)
      .radius(7)
      .padding(8)
      .gap(5)
      .background(tile.background)
      .child(Element().row().height(10).radius(5).background(tile.surface).border(tile.border, 1))
      .child(Element()
                 .column()
                 .gap(3)
                 .padding(5)
                 .radius(5)
                 .background(tile.surface)
                 .child(bar(60, tile.text))
                 .child(bar(30, tile.muted)))
      .child(Element()
                 .row()
                 .justify_content(AlignKeyword::end)
                 .child(Element().size(10, 10).radius(5).background(tile.accent)));
}

Element scheme_tiles(const SettingsWindowState& state, const SettingsView& view) {
  const core::Settings& s = state.settings;
  const ui::Palette& p = view.palette;
  Element row = Element().key("row-scheme").row().gap(12).padding(6).margin_top(-6);
  if (state.highlight == "scheme")
    row = std::move(row).background(with_alpha(p.accent, 0.1f)).radius(16);
  for (const std::string_view value : kSchemes) {
    const bool dark = value == "dark";
    const ui::Palette tile = ui::palette_by_theme_name(
        dark ? s.dark_theme : s.light_theme, s.accent, dark, static_cast<float>(s.contrast));
    const bool chosen = s.scheme == value;
    const std::string v(value);
    Element button =
        ui::flex_fill(Element().key("scheme-" + v).kind_name("button").column())
            .radius(12)
            .padding(6)
            .gap(6)
            .press_scale(0.96f)
            .cursor(oskel::CursorKind::Pointer)
            .label(t(state, "scheme." + v))
            .child(miniature(tile, "scheme-" + v + "-preview"))
            .child(ui::text_line(t(state, "scheme." + v), 12, chosen ? 500.0f : 400.0f, 18,
                                 chosen ? p.text : p.muted)
                       .single_line()
                       .truncate())
            .on_press<SettingsWindowState>([v](SettingsWindowState& st, HandlerContext&, Point) {
              core::Settings edited = st.settings;
              edited.scheme = v;
              commit_settings(st, std::move(edited));
            });
    button = chosen ? std::move(button).shadow(ring(3, p.accent)).shadow(ring(1, p.surface))
                    : std::move(button).shadow(ring(1, p.border));
    row = std::move(row).child(std::move(button));
  }
  return row;
}

Element mode_orb(const SettingsWindowState& state, const SettingsView& view, std::string name,
                 const std::string& label, bool dark) {
  const core::Settings& s = state.settings;
  const ui::Palette& p = view.palette;
  const bool selected = (dark ? s.dark_theme : s.light_theme) == name;
  const bool dimmed = (s.scheme == "dark" && !dark) || (s.scheme == "light" && dark);
  const ui::Palette tile =
      ui::palette_by_theme_name(name, s.accent, dark, static_cast<float>(s.contrast));
  Element badge = Element()
                      .size(16, 16)
                      .radius(8)
                      .centred()
                      .background(selected ? p.accent : p.background)
                      .shadow(ring(1, p.border))
                      .absolute(std::nullopt, std::nullopt, -4.0f, -4.0f)
                      .child(oskel::icon_element(dark ? "lucide-moon-2.2" : "lucide-sun-2.2", 10)
                                 .color(selected ? p.on_accent : p.muted));
  Element orb = Element()
                    .key(std::string("orb-") + (dark ? "dark-" : "light-") + name)
                    .kind_name("button")
                    .size(44, 44)
                    .radius(22)
                    .background(tile.background)
                    .press_scale(0.96f)
                    .cursor(oskel::CursorKind::Pointer)
                    .label(t(state, dark ? "settings.themeForDark" : "settings.themeForLight",
                             {{"name", label}}))
                    .child(Element()
                               .size(14, 14)
                               .radius(7)
                               .background(with_alpha(tile.accent, 0.8f))
                               .absolute(24.0f, 24.0f, std::nullopt, std::nullopt))
                    .child(std::move(badge))
                    .on_press<SettingsWindowState>(
                        [name, dark](SettingsWindowState& st, HandlerContext&, Point) {
                          core::Settings edited = st.settings;
                          set_theme_for_modes(edited, name, !dark, dark);
                          commit_settings(st, std::move(edited));
                        });
  orb = selected ? std::move(orb).shadow(ring(3.5f, p.accent)).shadow(ring(2, p.surface))
                 : std::move(orb).drop_shadow(oskel::Color{0, 0, 0, 0.18f}, 1, 3);
  if (dimmed) orb = std::move(orb).opacity(0.55f);
  return orb;
}

Element theme_grid(const SettingsWindowState& state, const SettingsView& view) {
  const core::Settings& s = state.settings;
  const ui::Palette& p = view.palette;
  Element grid = Element().column().gap(12);
  for (std::size_t start = 0; start < kThemes.size(); start += 3) {
    Element line = Element().row().gap(12);
    for (std::size_t i = start; i < start + 3 && i < kThemes.size(); ++i) {
      const std::string name(kThemes[i]);
      const std::string label = t(state, "theme." + name);
      const bool in_use = s.light_theme == name || s.dark_theme == name;
      Element cell = ui::flex_fill(Element().key("theme-" + name).kind_name("button").column())
                         .radius(12)
                         .padding(10)
                         .gap(8)
                         .align_items(AlignKeyword::center)
                         .cursor(oskel::CursorKind::Pointer)
                         .label(t(state, "settings.themeForBoth", {{"name", label}}))
                         .child(Element()
                                    .row()
                                    .gap(10)
                                    .child(mode_orb(state, view, name, label, false))
                                    .child(mode_orb(state, view, name, label, true)))
                         .child(ui::text_line(label, 12.5f, in_use ? 500.0f : 400.0f, 18.75f,
                                              in_use ? p.text : with_alpha(p.text, 0.8f))
                                    .single_line()
                                    .truncate())
                         .on_press<SettingsWindowState>(
                             [name](SettingsWindowState& st, HandlerContext&, Point) {
                               core::Settings edited = st.settings;
                               set_theme_for_modes(edited, name, true, true);
                               commit_settings(st, std::move(edited));
                             });
      cell = in_use ? std::move(cell).shadow(ring(3, p.accent)).shadow(ring(1, p.surface))
                    : std::move(cell).shadow(ring(1, p.border));
      line = std::move(line).child(std::move(cell));
    }
    grid = std::move(grid).child(std::move(line));
  }
  return grid;
}

Element accent_row(const SettingsWindowState& state, const SettingsView& view) {
  const ui::Palette& p = view.palette;
  SettingRow row = setting_row("accent", t(state, "settings.accent"), view);
  row = setting_row_place(std::move(row), view, t(state, "settings.accentHint"), false);
  Element swatches = Element().row().gap(8);
  for (const AccentInfo& accent : kAccents) {
    const std::string name(accent.name);
    const bool chosen = state.settings.accent == name;
    // The light accent around the dark one.
    Element swatch =
        Element()
            .key("accent-" + name)
            .kind_name("button")
            .centred()
            .size(22, 22)
            .radius(11)
            .press_scale(0.96f)
            .cursor(oskel::CursorKind::Pointer)
            .label(t(state, "settings.accentName", {{"name", t(state, "accent." + name)}}))
            .background(ui::color_from_code(accent.light))
            .child(Element().size(12, 12).radius(6).background(ui::color_from_code(accent.dark)))
            .on_press<SettingsWindowState>([name](SettingsWindowState& st, HandlerContext&, Point) {
              core::Settings edited = st.settings;
              edited.accent = name;
              commit_settings(st, std::move(edited));
            });
    swatch = chosen ? std::move(swatch).shadow(ring(4, p.accent)).shadow(ring(2, p.surface))
                    : std::move(swatch).shadow(ring(1, oskel::Color{0, 0, 0, 0.12f}));
    swatches = std::move(swatches).child(std::move(swatch));
  }
  row.controls.push_back(std::move(swatches));
  std::vector<Element> rows;
  rows.push_back(setting_row_finish(std::move(row), state, view));
  return setting_card(view, std::move(rows)).margin_top(12);
}

using SliderSet = void (*)(SettingsWindowState&, double value, bool released);

Element slider(const SettingsView& view, std::string key, const SliderSpec& spec, double value,
               SliderSet set) {
  const ui::Palette& p = view.palette;
  const float fraction = static_cast<float>(
      std::clamp((value - spec.minimum) / (spec.maximum - spec.minimum), 0.0, 1.0));
  const auto handler = [spec, set](bool released) {
    return [spec, set, released](SettingsWindowState& st, HandlerContext&, Point at) {
      set(st, slider_value_at(spec, at.x, kSliderWidth), released);
    };
  };
  return Element()
      .key(std::move(key))
      .kind_name("slider")
      .width(kSliderWidth)
      .height(18)
      .cursor(oskel::CursorKind::Pointer)
      .child(Element()
                 .width(kSliderWidth)
                 .height(4)
                 .radius(2)
                 .background(p.border)
                 .absolute(0.0f, 7.0f, std::nullopt, std::nullopt))
      .child(Element()
                 .width(kSliderWidth * fraction)
                 .height(4)
                 .radius(2)
                 .background(p.accent)
                 .absolute(0.0f, 7.0f, std::nullopt, std::nullopt))
      .child(Element()
                 .size(14, 14)
                 .radius(7)
                 .background(p.background)
                 .shadow(ring(1, p.border))
                 .absolute(kSliderWidth * fraction - 7, 2.0f, std::nullopt, std::nullopt))
      .on<SettingsWindowState>(&oskel::ElementProps::on_drag, handler(false))
      .on<SettingsWindowState>(&oskel::ElementProps::on_drag_end, handler(true))
      .on_press<SettingsWindowState>(handler(true));
}

Element slider_row(const SettingsWindowState& state, const SettingsView& view, std::string key,
                   std::string_view label_key, std::string_view hint_key, const SliderSpec& spec,
                   double value, const std::string& value_text, SliderSet set) {
  SettingRow row = setting_row(key, t(state, label_key), view);
  row = setting_row_place(std::move(row), view, t(state, hint_key), false);
  if (std::abs(value - spec.fallback) > 1e-9)
    row.controls.push_back(
        setting_icon_button(view, key + "-reset", "lucide-rotate-ccw", t(state, "action.reset"))
            .on_press<SettingsWindowState>([set, spec](SettingsWindowState& st, HandlerContext&,
                                                       Point) { set(st, spec.fallback, true); }));
  row.controls.push_back(ui::text_line(value_text, 12, 500, 18, view.palette.muted).min_width(40));
  row.controls.push_back(slider(view, key + "-slider", spec, value, set));
  return setting_row_finish(std::move(row), state, view);
}

Element choice_row(const SettingsWindowState& state, const SettingsView& view,
                   const ChoiceRow& choice) {
  const std::string& current = state.settings.*choice.member;
  std::vector<std::string> labels;
  std::string shown = current;
  for (const std::string_view value : choice.values) {
    labels.push_back(t(state, std::string(choice.prefix) + std::string(value)));
    if (value == current) shown = labels.back();
  }
  SettingRow row = setting_row(std::string(choice.key), t(state, choice.label_key), view);
  if (!choice.hint_key.empty())
    row = setting_row_place(std::move(row), view, t(state, choice.hint_key), false);
  const std::string anchor = std::string(choice.key) + "-select";
  row.controls.push_back(
      setting_combobox(view, anchor, shown, labels)
          .on_press<SettingsWindowState>([anchor, choice](SettingsWindowState& st, HandlerContext&,
                                                          Point) {
            std::vector<SettingsMenuItem> items;
            for (const std::string_view value : choice.values)
              items.push_back({std::string(value),
                               i18n::i18n_translate(
                                   st.ui_language, std::string(choice.prefix) + std::string(value)),
                               true, false});
            open_settings_menu(
                st, anchor, std::move(items), st.settings.*choice.member,
                [member = choice.member](SettingsWindowState& s, const std::string& value,
                                         oskel::WindowRequests&) {
                  core::Settings edited = s.settings;
                  edited.*member = value;
                  commit_settings(s, std::move(edited));
                });
          }));
  return setting_row_finish(std::move(row), state, view);
}

void set_contrast(SettingsWindowState& state, double value, bool) {
  core::Settings edited = state.settings;
  edited.contrast = value;
  commit_settings(state, std::move(edited));
}

void set_size(SettingsWindowState& state, double value, bool released) {
  if (released)
    release_size(state, value);
  else
    state.pending_size = value;
}

}  // namespace

Element appearance_page(const SettingsWindowState& state, const SettingsView& view) {
  const core::Settings& s = state.settings;
  const ui::Palette& p = view.palette;

  Element themes = Element()
                       .key("row-theme")
                       .column()
                       .padding(6)
                       .margin_top(-6)
                       .child(theme_grid(state, view))
                       .child(ui::text_line(t(state, "settings.modesHint"), 11.5f, view.weight,
                                            15.8125f, p.muted)
                                  .wrap()
                                  .margin_top(10))
                       .child(accent_row(state, view));
  if (state.highlight == "theme")
    themes = std::move(themes).background(with_alpha(p.accent, 0.1f)).radius(16);

  const double size = state.pending_size.value_or(s.zoom);
  std::vector<Element> rows;
  rows.push_back(slider_row(state, view, "contrast", "settings.contrast", "settings.contrastHint",
                            kContrastSlider, s.contrast, contrast_text(s.contrast), &set_contrast));
  rows.push_back(slider_row(state, view, "zoom", "settings.size", "settings.sizeHint", kSizeSlider,
                            size, size_text(size), &set_size));
  const std::array<ChoiceRow, 4> choices = {{
      {"font",
       "settings.font",
       "settings.fontHint",
       &core::Settings::font,
       "font.",
       {"geist", "system", "serif", "news", "mono"}},
      {"weight", "settings.weight", "", &core::Settings::weight, "weight.", {"regular", "medium"}},
      {"density",
       "settings.density",
       "settings.densityHint",
       &core::Settings::density,
       "density.",
       {"comfortable", "compact"}},
      {"motion",
       "settings.motion",
       "settings.motionHint",
       &core::Settings::motion,
       "motion.",
       {"snappy", "balanced", "smooth"}},
  }};
  for (const ChoiceRow& choice : choices) rows.push_back(choice_row(state, view, choice));
  {
    SettingRow row = setting_row("reduce-motion", t(state, "settings.reduceMotion"), view);
    row = setting_row_place(std::move(row), view, t(state, "settings.reduceMotionDetail"), false);
    row.controls.push_back(setting_switch(view, "reduce-motion-switch", s.reduce_motion, false,
                                          [](SettingsWindowState& st, bool was_on) {
                                            core::Settings edited = st.settings;
                                            edited.reduce_motion = !was_on;
                                            commit_settings(st, std::move(edited));
                                          }));
    rows.push_back(setting_row_finish(std::move(row), state, view));
  }

  std::vector<Element> scheme;
  scheme.push_back(scheme_tiles(state, view));
  std::vector<Element> theme;
  theme.push_back(std::move(themes));
  return Element()
      .kind_name("group")
      .column()
      .child(setting_row_wide(view, t(state, "settings.colorScheme"), std::nullopt, true,
                              std::move(scheme)))
      .child(
          setting_row_wide(view, t(state, "settings.themes"), std::nullopt, true, std::move(theme)))
      .child(setting_row_wide(view, t(state, "settings.interface"), std::nullopt, false,
                              std::move(rows)));
}

}  // namespace kiv::settings_window
