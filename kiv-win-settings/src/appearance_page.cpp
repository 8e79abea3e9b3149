// The appearance page: colour scheme tiles, the themes for the light and
// dark modes with the accent, and the interface rows (contrast, size, font,
// weight, density, motion, reduce motion).

#include <array>
#include <utility>

#include "kiv-i18n/translate.h"
#include "kiv-ui/element_style.h"
#include "kiv-win-settings/appearance_actions.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/settings_view.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/constructors.h"

namespace kiv::settings_window {

namespace {

using oskel::AlignKeyword;
using oskel::Element;
using oskel::HandlerContext;
using oskel::Point;
using oskel::with_alpha;

// Each value is stored as it stands in Settings::scheme and also builds the tile's element key and
// its label key, so "dark" gives "scheme-dark" and "scheme.dark". Renaming one here breaks the
// match with stored settings and with the translations.
constexpr std::array<std::string_view, 3> kSchemes = {"system", "light", "dark"};
// The array order is the order in the grid, three to a line. Each name goes to
// palette_by_theme_name and is compared with light_theme and dark_theme, so it must be spelled as
// those settings store it.
constexpr std::array<std::string_view, 6> kThemes = {"paper", "ink",  "midnight",
                                                     "moss",  "rose", "mono"};
// The two colour codes only paint the swatch. The palettes are given the accent's name alone, so a
// changed code here alters the button and not the accent used by the page.
struct AccentInfo {
  std::string_view name;
  std::uint32_t light;
  std::uint32_t dark;
};
// The extra pair of braces belongs to the array inside std::array. It is needed because the first
// entry starts with a brace of its own.
constexpr std::array<AccentInfo, 5> kAccents = {{{"amber", 0x934800, 0xf0b429},
                                                 {"ink", 0x161616, 0xf4f1ea},
                                                 {"moss", 0x1a6b32, 0x74d392},
                                                 {"cobalt", 0x1d4ed8, 0x8eb4ff},
                                                 {"rose", 0xb4234a, 0xf2a3b2}}};

// Describes one combobox row bound to a string setting. Copies of it are captured by press
// handlers that run after appearance_page has returned, so every string_view in it must point at
// text that lives as long as the program, such as a literal.
struct ChoiceRow {
  std::string_view key;  // row key; the combobox is key + "-select"
  std::string_view label_key;
  std::string_view hint_key;
  // The pointer to member lets one row builder read and write whichever setting the row stands
  // for.
  std::string core::Settings::*member;
  std::string_view prefix;  // label keys are prefix + value
  // The stored spellings, in menu order. With the prefix "motion." the value "snappy" is labelled
  // by the key "motion.snappy".
  std::vector<std::string_view> values;
};

// Looks the key up in the language held by the state, so a rebuilt page picks up a language change
// with no other step.
std::string t(const SettingsWindowState& state, std::string_view key,
              std::initializer_list<i18n::Arg> args = {}) {
  return i18n::i18n_translate(state.ui_language, key, args);
}

// With no blur and no offset the spread alone shows, as a solid outline outside the box. A shadow
// takes no room in the layout, so choosing a tile does not move its neighbours.
oskel::BoxShadow ring(float spread, oskel::Color colour) {
  return {.x = 0, .y = 0, .blur = 0, .spread = spread, .color = colour};
}

// Width over height of a scheme picture: a width of 160 gives a height of 100.
constexpr float kPreviewAspect = 1.6f;
constexpr float kPreviewFullHeight = 103;

// The search pill's and compose row's heights in a picture `height` tall:
// what it lacks of the full height comes out of both, down to 6 and 10.
std::pair<float, float> preview_shrunk(float height) {
  // The two heights add up to 30 and each gives up its share of what is lacking. At a height of
  // 93, e is 10, so the pill goes from 14 to about 9.33 and the row from 16 to about 10.67, which
  // is 10 less in all. A picture taller than 103 gives e = 0 and the full sizes.
  const float e = std::max(0.0f, kPreviewFullHeight - height);
  return {std::max(14 - 14 * e / 30, 6.0f), std::max(16 - 16 * e / 30, 10.0f)};
}

// Stands in for a line of text, as wide as the given fraction of its parent. The zero minimum
// width and the shrink let it give way in a narrow tile instead of pushing past the edge.
Element preview_bar(float fraction, oskel::Color colour) {
  return ui::width_fraction(Element(), fraction)
      .height(3)
      .radius(1.5f)
      .shrink(1)
      .min_width(0)
      .background(colour);
}

// Drawn inside the edge, unlike ring, so a bordered shape keeps its outer size and nothing is
// painted beyond it.
oskel::BoxShadow hairline(oskel::Color colour) {
  return {.x = 0, .y = 0, .blur = 0, .spread = 1, .color = colour, .inset = true};
}

// A small picture of the main window in a theme's colours.
Element miniature(const ui::Palette& tile, std::string key, float height) {
  // system_split calls the same helper with its own height, which keeps the pill and the compose
  // row equally tall in the light and dark halves. Change the sizes here and the rectangles there
  // together.
  const auto [search_height, compose_height] = preview_shrunk(height);
  // An inbox entry of two bars. Its height of 19 is the two paddings of 5, two bars of 3 and the
  // gap of 3; system_split repeats that 19 in its coordinates.
  const auto item = [&](bool selected, float first) {
    Element made = Element()
                       .column()
                       .height(19)
                       .padding_x(6)
                       .padding_y(5)
                       .gap(3)
                       .radius(5)
                       .child(preview_bar(first, tile.text))
                       .child(preview_bar(0.36f, tile.muted));
    if (selected) made = std::move(made).background(tile.surface).shadow(hairline(tile.border));
    return made;
  };
  // The empty flex_fill child between the entries and the compose row takes up the spare height,
  // which keeps the compose row at the bottom.
  return ui::width_fraction(Element().key(std::move(key)).column(), 1)
      .height(height)
      .radius(7)
      .padding(10)
      .gap(5)
      .background(tile.background)
      .child(Element()
                 .row()
                 .height(search_height)
                 .radius(7)
                 .padding_x(6)
                 .gap(4)
                 .align_items(AlignKeyword::center)
                 .background(tile.surface)
                 .shadow(hairline(tile.border))
                 .child(Element().size(6, 6).radius(3).shadow(hairline(tile.muted)))
                 .child(preview_bar(0.4f, tile.border)))
      .child(item(true, 0.72f))
      .child(item(false, 0.54f))
      .child(ui::flex_fill(Element()))
      .child(Element()
                 .row()
                 .height(compose_height)
                 .radius(5)
                 .padding_x(5)
                 .align_items(AlignKeyword::center)
                 .justify_content(AlignKeyword::space_between)
                 .background(tile.surface)
                 .shadow(hairline(tile.border))
                 .child(preview_bar(0.38f, tile.border))
                 .child(Element().size(10, 10).radius(5).background(tile.accent)));
}

// The dark half of the system tile's picture: the picture's shapes in the
// dark palette, each cut to the right of the slanted line.
Element system_split(const ui::Palette& dark, float w, float h) {
  const auto [s, c] = preview_shrunk(h);
  const float e = std::max(0.0f, kPreviewFullHeight - h);
  // The room for bars inside an entry: the picture's padding of 10 and the entry's of 6, on both
  // sides, make 32.
  const float inner = w - 32;
  // At full height or more the row is placed from the bottom edge, 10 of padding and 16 of row.
  // Below that it is stacked under the entries. Both agree at 103, where 103 - 26 and 14 + 63 are
  // 77. At 93 the stacked form gives about 72.33, and the row of 10.67 still ends 10 above the
  // edge. Once the minimum heights apply, the row no longer follows the bottom.
  const float compose = e == 0 ? h - 26 : s + 63;
  // A rounded rectangle given as x, y, width and height in the picture's own points.
  struct Shape {
    std::array<float, 4> rect;
    float radius;
    oskel::Color colour;
  };
  // The order is back to front. A hairline is made from two fills: a border rectangle, then a
  // surface one set in by a point on each side with a radius one smaller. Swapping such a pair
  // would hide the surface.
  const Shape shapes[] = {
      // A half point past the edges, so the light picture shows no rim.
      {{-0.5f, -0.5f, w + 1, h + 1}, 7.5f, dark.background},
      {{10, 10, w - 20, s}, s / 2, dark.border},
      {{11, 11, w - 22, s - 2}, std::max(s / 2 - 1, 0.0f), dark.surface},
      {{16, s / 2 + 7, 6, 6}, 3, dark.muted},
      {{17, s / 2 + 8, 4, 4}, 2, dark.surface},
      {{26, s / 2 + 8.5f, 0.4f * inner, 3}, 1.5f, dark.border},
      {{10, s + 15, w - 20, 19}, 5, dark.border},
      {{11, s + 16, w - 22, 17}, 4, dark.surface},
      {{16, s + 20, 0.72f * inner, 3}, 1.5f, dark.text},
      {{16, s + 26, 0.36f * inner, 3}, 1.5f, dark.muted},
      {{16, s + 44, 0.54f * inner, 3}, 1.5f, dark.text},
      {{16, s + 50, 0.36f * inner, 3}, 1.5f, dark.muted},
      {{10, compose, w - 20, c}, 5, dark.border},
      {{11, compose + 1, w - 22, c - 2}, 4, dark.surface},
      {{16, compose + c / 2 - 1.5f, 0.38f * (w - 29), 3}, 1.5f, dark.border},
      {{w - 23, compose + c / 2 - 5, 10, 10}, 5, dark.accent},
  };
  oskel::VectorShape picture;
  picture.frame[2] = w;
  picture.frame[3] = h;
  // The polygons are gathered for all shapes first and then moved into the picture in the same
  // order, which keeps the stacking of the table above.
  std::vector<oskel::FilledPath> fills;
  for (const Shape& shape : shapes)
    scheme_split_polygon(w, h, fills, shape.colour, shape.rect, shape.radius);
  for (oskel::FilledPath& fill : fills) picture.items.emplace_back(std::move(fill));
  // Placed absolutely at the top left corner, so it lies over the light picture without taking
  // part in its column layout.
  return Element()
      .key("scheme-system-split")
      .size(w, h)
      .absolute(0.0f, 0.0f, std::nullopt, std::nullopt)
      .shape_content(std::move(picture));
}

Element scheme_tiles(const SettingsWindowState& state, const SettingsView& view) {
  const core::Settings& s = state.settings;
  const ui::Palette& p = view.palette;
  // The negative margin cancels the padding at the top. The padding is there so that the highlight
  // background reaches 6 points past the tiles.
  Element row = Element().key("row-scheme").row().gap(12).padding(6).margin_top(-6);
  if (state.highlight == "scheme")
    row = std::move(row).background(with_alpha(p.accent, 0.1f)).radius(16);
  for (const std::string_view value : kSchemes) {
    const bool dark = value == "dark";
    // Only the "dark" tile takes the dark theme, so the "system" tile starts as a light picture
    // and gets its dark part later from system_split. The tiles show the themes now chosen, at the
    // current contrast.
    const ui::Palette tile = ui::palette_by_theme_name(
        dark ? s.dark_theme : s.light_theme, s.accent, dark, static_cast<float>(s.contrast));
    const bool chosen = s.scheme == value;
    const std::string v(value);
    // The picture keeps the width it was given, 1.6 times its height.
    // Plain floats rather than the optional pair: the optimiser cannot see
    // that the pair is only read when present.
    const bool measured = value == "system" && view.system_preview_size.has_value();
    const float measured_width = measured ? view.system_preview_size->first : 0;
    const float measured_height = measured ? view.system_preview_size->second : 0;
    // One size serves all three tiles, so they stay equally tall although only the system tile's
    // picture is measured. Until a size is present they are 103 high.
    const float height = view.system_preview_size ? view.system_preview_size->first / kPreviewAspect
                                                  : kPreviewFullHeight;
    Element picture = miniature(tile, "scheme-" + v + "-preview", height);
    // Without a usable size there is nothing to cut the slanted polygons to, so the system tile
    // shows the light picture alone until a later build has one.
    if (measured_width > 0 && measured_height > 0) {
      const ui::Palette dark_tile =
          ui::palette_by_theme_name(s.dark_theme, s.accent, true, static_cast<float>(s.contrast));
      picture = std::move(picture).child(system_split(dark_tile, measured_width, measured_height));
    }
    Element button =
        ui::flex_fill(Element().key("scheme-" + v).kind_name("button").column())
            .radius(12)
            .padding(6)
            .gap(6)
            .press_scale(0.96f)
            .cursor(oskel::CursorKind::Pointer)
            .label(t(state, "scheme." + v))
            .child(std::move(picture))
            .child(ui::text_line(t(state, "scheme." + v), 12, chosen ? 500.0f : 400.0f, 18,
                                 chosen ? p.text : p.muted)
                       .single_line()
                       .truncate())
            .on_press<SettingsWindowState>([v](SettingsWindowState& st, HandlerContext&, Point) {
              // The edit starts from the settings at the time of the press, not from those the
              // page was built with, so a change made in between is kept. The other handlers on
              // this page do the same.
              core::Settings edited = st.settings;
              edited.scheme = v;
              commit_settings(st, std::move(edited));
            });
    // The accent ring reaches 3 points out and the surface ring covers the first of them, leaving
    // a gap of 1 and a band of 2. The narrow ring is added last because both cover the same
    // ground.
    button = chosen ? std::move(button).shadow(ring(3, p.accent)).shadow(ring(1, p.surface))
                    : std::move(button).shadow(ring(1, p.border));
    row = std::move(row).child(std::move(button));
  }
  return row;
}

// A radial fill of a `size`-point square box, centred at fractions of its
// sides; stops go from the centre (0) out to `radius` points (1).
oskel::Gradient radial_fill(float size, float centre_x, float centre_y, float radius,
                            std::initializer_list<oskel::GradientStop> stops) {
  // Equal radii in the last two geometry slots make the fill a circle. For size 44 and fractions
  // 0.30 and 0.26 the centre is at 13.2 and 11.44 points.
  oskel::Gradient g;
  g.kind = oskel::kGradientRadial;
  g.geometry[0] = size * centre_x;
  g.geometry[1] = size * centre_y;
  g.geometry[2] = radius;
  g.geometry[3] = radius;
  // Stops are written straight into the gradient's own array with no check on the count, so a
  // caller must pass no more than it holds.
  for (const oskel::GradientStop& stop : stops) g.stops[g.stop_count++] = stop;
  return g;
}

// One round button for one theme in one mode. It sits inside the theme's cell, whose own press
// sets both modes, while this one sets just the mode given by dark.
Element mode_orb(const SettingsWindowState& state, const SettingsView& view, std::string name,
                 const std::string& label, bool dark) {
  const core::Settings& s = state.settings;
  const ui::Palette& p = view.palette;
  // Compared with the setting for this orb's own mode. With "paper" for light and "ink" for dark,
  // paper's sun orb and ink's moon orb are the selected ones.
  const bool selected = (dark ? s.dark_theme : s.light_theme) == name;
  // An orb fades when the scheme is fixed to the other mode, since its theme is then not on show.
  // Under "system" neither side is dimmed, and a dimmed orb can still be pressed.
  const bool dimmed = (s.scheme == "dark" && !dark) || (s.scheme == "light" && dark);
  const ui::Palette tile =
      ui::palette_by_theme_name(name, s.accent, dark, static_cast<float>(s.contrast));
  // Offset by -4 on two sides, so the badge hangs a little over the orb's edge.
  Element badge = Element()
                      .size(16, 16)
                      .radius(8)
                      .centred()
                      .background(selected ? p.accent : p.background)
                      .shadow(ring(1, p.border))
                      .absolute(std::nullopt, std::nullopt, -4.0f, -4.0f)
                      .child(oskel::icon_element(dark ? "lucide-moon-2.2" : "lucide-sun-2.2", 10)
                                 .color(selected ? p.on_accent : p.muted));
  // Two round fills make the ball: the theme's surface, background and fill lit from the upper
  // left, and over them an accent glow from the lower right. The glow reaches zero alpha at 0.52
  // of 47.3, about 24.6 points from its centre.
  Element orb =
      Element()
          .key(std::string("orb-") + (dark ? "dark-" : "light-") + name)
          .kind_name("button")
          .size(44, 44)
          .radius(22)
          .gradient(radial_fill(44, 0.30f, 0.26f, 44.8f,
                                {{0, tile.surface}, {0.58f, tile.background}, {1, tile.fill}}))
          .press_scale(0.96f)
          .cursor(oskel::CursorKind::Pointer)
          .label(t(state, dark ? "settings.themeForDark" : "settings.themeForLight",
                   {{"name", label}}))
          .child(Element()
                     .size(44, 44)
                     .radius(22)
                     .absolute(0.0f, 0.0f, std::nullopt, std::nullopt)
                     .gradient(radial_fill(44, 0.74f, 0.78f, 47.3f,
                                           {{0, with_alpha(tile.accent, 0.5f)},
                                            {0.52f, with_alpha(tile.accent, 0)},
                                            {1, with_alpha(tile.accent, 0)}})))
          .child(std::move(badge))
          .on_press<SettingsWindowState>(
              [name, dark](SettingsWindowState& st, HandlerContext&, Point) {
                core::Settings edited = st.settings;
                // The two flags choose the light and the dark mode in that order. A moon orb
                // passes false and true, and so leaves the light theme alone.
                set_theme_for_modes(edited, name, !dark, dark);
                commit_settings(st, std::move(edited));
              });
  // A selected orb has a gap of 2 and an accent band of 1.5 around it. The others get a soft
  // shadow and a faint inner edge, so that pale themes still stand out from the page.
  orb = selected ? std::move(orb).shadow(ring(3.5f, p.accent)).shadow(ring(2, p.surface))
                 : std::move(orb)
                       .drop_shadow(oskel::Color{0, 0, 0, 0.18f}, 1, 3)
                       .shadow({.spread = 1, .color = oskel::Color{0, 0, 0, 0.08f}, .inset = true});
  if (dimmed) orb = std::move(orb).opacity(0.55f);
  return orb;
}

Element theme_grid(const SettingsWindowState& state, const SettingsView& view) {
  const core::Settings& s = state.settings;
  const ui::Palette& p = view.palette;
  Element grid = Element().column().gap(12);
  for (std::size_t start = 0; start < kThemes.size(); start += 3) {
    Element line = Element().row().gap(12);
    // The second bound lets the last line be short if the number of themes stops being a multiple
    // of three.
    for (std::size_t i = start; i < start + 3 && i < kThemes.size(); ++i) {
      const std::string name(kThemes[i]);
      const std::string label = t(state, "theme." + name);
      // A theme counts as in use when either mode has it, so two cells carry the accent ring when
      // the light and dark themes differ.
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
  // A row is built in a fixed order: setting_row, then the hint, then the controls, then
  // setting_row_finish, which consumes the row. Controls have to be pushed before that last call.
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
    // The rings use the page's palette, so the chosen swatch is outlined in the accent now in
    // force.
    swatch = chosen ? std::move(swatch).shadow(ring(4, p.accent)).shadow(ring(2, p.surface))
                    : std::move(swatch).shadow(ring(1, oskel::Color{0, 0, 0, 0.12f}));
    swatches = std::move(swatches).child(std::move(swatch));
  }
  row.controls.push_back(std::move(swatches));
  // The accent row is the only one in its card. setting_card takes a vector, so the finished row
  // is moved into one.
  std::vector<Element> rows;
  rows.push_back(setting_row_finish(std::move(row), state, view));
  return setting_card(view, std::move(rows)).margin_top(12);
}

using SliderSet = void (*)(SettingsWindowState&, double value, bool released);

// Builds the control and its pointer and key handlers. It keeps no value of its own: each handler
// works out a new value and passes it to set, whose flag tells whether the gesture is over.
Element slider(const SettingsView& view, std::string key, const SliderSpec& spec, double value,
               SliderSet set) {
  const ui::Palette& p = view.palette;
  // Clamping keeps the thumb on the track even if the stored value is out of range. The maximum
  // must be above the minimum, or this divides by zero. For a range of 0 to 4, a value of 1 gives
  // 0.25. The thumb travels the width less its own size, so it stays inside the track and the end
  // of the fill stays under it.
  const float fraction = static_cast<float>(
      std::clamp((value - spec.minimum) / (spec.maximum - spec.minimum), 0.0, 1.0));
  // A plain press jumps to the pointer and counts as released, so it is final at once.
  const auto press = [spec, set](SettingsWindowState& st, HandlerContext&, Point at) {
    set(st, slider_value_at(spec, at.x, kSliderWidth), true);
  };
  const auto drag = [spec, set, value](SettingsWindowState& st, HandlerContext& cx, Point at) {
    const oskel::DragData* gesture =
        cx.requests && cx.requests->drag ? &*cx.requests->drag : nullptr;
    // A missing gesture is treated as a move. That is what makes the later use of gesture correct:
    // with a null pointer the handler has already returned from the branch below.
    const oskel::DragPhase phase = gesture ? gesture->phase : oskel::DragPhase::move;
    // The start has to be kept in the state. Every move can rebuild the page, and the value
    // captured by the new handler is then the dragged one, not the one the drag began with.
    if (phase == oskel::DragPhase::down) st.slider_drag_start = value;
    // The first touch passes through here too, so the value follows the pointer from the moment it
    // goes down.
    if (phase != oskel::DragPhase::up) {
      set(st, slider_value_at(spec, at.x, kSliderWidth), false);
      // The rebuilt page follows the pointer without easing behind it.
      if (cx.requests) cx.requests->instant = true;
      return;
    }
    // Taking the start out also clears it, so the next drag cannot return to an old one. If no
    // start was recorded, the value captured at build time stands in for it.
    const std::optional<double> before = std::exchange(st.slider_drag_start, std::nullopt);
    // Escape, or a drag the pointer never let go of, leaves the value as it was.
    if (gesture->ended_without_release != 0) {
      set(st, before.value_or(value), true);
    } else {
      set(st, slider_value_at(spec, at.x, kSliderWidth), true);
    }
  };
  // Centres the track, 4 points high, on the thumb; a thumb of 16 would give 6.
  const float track_top = (kSliderThumb - 4) / 2;
  return Element()
      .key(std::move(key))
      .kind_name("slider")
      .width(kSliderWidth)
      .height(kSliderThumb)
      .cursor(oskel::CursorKind::Pointer)
      .child(Element()
                 .width(kSliderWidth)
                 .height(4)
                 .radius(2)
                 .background(with_alpha(p.text, 0.14f))
                 .absolute(0.0f, track_top, std::nullopt, std::nullopt))
      .child(Element()
                 .width(kSliderWidth * fraction)
                 .height(4)
                 .radius(2)
                 .background(p.accent)
                 .absolute(0.0f, track_top, std::nullopt, std::nullopt))
      .child(
          Element()
              .size(kSliderThumb, kSliderThumb)
              .radius(kSliderThumb / 2)
              .background(p.dark ? p.text : p.background)
              .drop_shadow(with_alpha(oskel::Color{0, 0, 0, 1}, 0.2f), 1, 3)
              .absolute((kSliderWidth - kSliderThumb) * fraction, 0.0f, std::nullopt, std::nullopt))
      .focusable()
      .focus_ring(with_alpha(p.accent, 0.5f), 3, 0)
      // Keys move the value by whole steps and commit at once.
      .on_step<SettingsWindowState>(
          [spec, set, value](SettingsWindowState& st, HandlerContext&, std::int32_t steps) {
            set(st, slider_stepped(spec, value, steps), true);
          })
      .on<SettingsWindowState>(&oskel::ElementProps::on_drag, drag)
      .on_press<SettingsWindowState>(press);
}

Element slider_row(const SettingsWindowState& state, const SettingsView& view, std::string key,
                   std::string_view label_key, std::string_view hint_key, const SliderSpec& spec,
                   double value, const std::string& value_text, SliderSet set) {
  SettingRow row = setting_row(key, t(state, label_key), view);
  row = setting_row_place(std::move(row), view, t(state, hint_key), false);
  Element text = ui::text_line(value_text, 11, 400, 16.5f, with_alpha(view.palette.text, 0.9f));
  // The style is copied, changed and set again, which keeps the size, weight and line height given
  // to text_line.
  oskel::TextStyle figures = text.text ? text.text->style : oskel::TextStyle{};
  // The OpenType feature tnum gives all digits the same width, so the figure does not jitter while
  // the slider is dragged.
  figures.feature_text = "'tnum' 1";
  row.controls.push_back(std::move(text).font(std::move(figures)));
  // At its default the reset button keeps its place but shows nothing.
  Element reset =
      setting_icon_button(view, key + "-reset", "lucide-rotate-ccw", t(state, "action.reset"));
  // The tolerance allows for rounding, since a value reached by steps or by the pointer may differ
  // from the default in its last bits. At the default no press handler is attached, so the
  // invisible button does nothing.
  if (std::abs(value - spec.fallback) > 1e-9)
    reset = std::move(reset).on_press<SettingsWindowState>(
        [set, spec](SettingsWindowState& st, HandlerContext&, Point) {
          set(st, spec.fallback, true);
        });
  else
    reset = std::move(reset).opacity(0);
  row.controls.push_back(std::move(reset));
  // The slider is the last control, after the value text and the reset button. Its key comes from
  // the row's, such as "contrast-range".
  row.controls.push_back(slider(view, key + "-range", spec, value, set));
  return setting_row_finish(std::move(row), state, view);
}

Element choice_row(const SettingsWindowState& state, const SettingsView& view,
                   const ChoiceRow& choice) {
  const std::string& current = state.settings.*choice.member;
  std::vector<std::string> labels;
  // Starts as the raw stored string. If the setting holds a value that is not in the list, the
  // combobox shows that string rather than an empty box.
  std::string shown = current;
  for (const std::string_view value : choice.values) {
    labels.push_back(t(state, std::string(choice.prefix) + std::string(value)));
    if (value == current) shown = labels.back();
  }
  SettingRow row = setting_row(std::string(choice.key), t(state, choice.label_key), view);
  if (!choice.hint_key.empty())
    row = setting_row_place(std::move(row), view, t(state, choice.hint_key), false);
  // The same name is given to the combobox and to open_settings_menu, which ties the menu to its
  // control.
  const std::string anchor = std::string(choice.key) + "-select";
  row.controls.push_back(
      setting_combobox(view, anchor, shown, labels)
          .on_press<SettingsWindowState>([anchor, choice](SettingsWindowState& st, HandlerContext&,
                                                          Point) {
            // The items are made when the press happens, with the language and setting of that
            // moment, so the menu does not depend on how old the built page is.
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
                  // This runs later still, when an item is picked. It therefore takes the settings
                  // from the state it is handed and captures nothing but the member pointer.
                  core::Settings edited = s.settings;
                  edited.*member = value;
                  commit_settings(s, std::move(edited));
                });
          }));
  return setting_row_finish(std::move(row), state, view);
}

// The released flag is ignored, so each step of a drag is committed and the whole page shows the
// new contrast at once.
void set_contrast(SettingsWindowState& state, double value, bool) {
  core::Settings edited = state.settings;
  edited.contrast = value;
  commit_settings(state, std::move(edited));
}

void set_size(SettingsWindowState& state, double value, bool released) {
  // During a drag the size is only noted as pending, which moves the slider, its figure and the
  // preview but leaves the stored zoom alone. Key steps, presses and the reset button pass true
  // and go straight to release_size.
  if (released)
    release_size(state, value);
  else
    state.pending_size = value;
}

// The face the preview draws a font choice in.
oskel::FamilySelector preview_family(std::string_view font) {
  // The names must match the values of the font row in appearance_page. "system" and any name not
  // tested here fall through to the default selector.
  if (font == "geist") return {oskel::FamilyKind::Named, "Geist"};
  if (font == "serif") return {oskel::FamilyKind::Named, "Iowan Old Style"};
  if (font == "news") return {oskel::FamilyKind::Named, "Newsreader"};
  if (font == "mono") return {oskel::FamilyKind::Monospace, ""};
  return {};
}

// A small inbox drawn with the settings the page edits, at the size being
// chosen (the window itself is already drawn at the stored one).
Element live_preview(const SettingsWindowState& state, const SettingsView& view) {
  const core::Settings& s = state.settings;
  const double shown = state.pending_size.value_or(s.zoom);
  // All sizes below are multiples of b. The window is already scaled by the stored zoom, so only
  // the ratio is applied: stored 1.25 and pending 1.5 give 13 * 1.2 = 15.6, which appears as 19.5,
  // the same as 13 * 1.5. A zoom of zero or less gives a plain 13 instead of a bad division.
  const float b = 13 * static_cast<float>(s.zoom > 0 ? shown / s.zoom : 1.0);
  // The mode follows the page as it is drawn now, which also settles the "system" scheme, while
  // the theme, accent and contrast come from the settings.
  const bool dark = view.palette.dark;
  const ui::Palette p = ui::palette_by_theme_name(dark ? s.dark_theme : s.light_theme, s.accent,
                                                  dark, static_cast<float>(s.contrast));
  // Any density other than "compact" is drawn as comfortable, and any weight other than "medium"
  // as regular.
  const bool compact = s.density == "compact";
  const float weight = s.weight == "medium" ? 500.0f : 400.0f;
  const oskel::FamilySelector family = preview_family(s.font);
  // Adds the chosen family to each text and keeps it on one line, cut short if needed. It captures
  // by reference, so it must not outlive this function.
  const auto text = [&](std::string_view value, float size, float line, oskel::Color colour) {
    Element made = ui::text_line(value, size, weight, line, colour).single_line().truncate();
    oskel::TextStyle style = made.text ? made.text->style : oskel::TextStyle{};
    style.family = family;
    return std::move(made).font(std::move(style));
  };
  Element list = Element()
                     .key("preview-inbox")
                     .column()
                     .gap(0.3f * b)
                     .padding(0.6f * b)
                     .radius(10)
                     .background(p.background)
                     .shadow(hairline(p.border))
                     .child(Element()
                                .row()
                                .height(2.1f * b)
                                .radius(999)
                                .padding_x(0.8f * b)
                                .align_items(AlignKeyword::center)
                                .background(p.surface)
                                .shadow(hairline(p.border))
                                .child(text(t(state, "settings.preview.search"), 0.85f * b,
                                            1.5f * 0.85f * b, p.muted)));
  const std::array<std::pair<std::string_view, std::string_view>, 3> items = {
      {{"settings.preview.one", "settings.preview.oneMeta"},
       {"settings.preview.two", "settings.preview.twoMeta"},
       {"settings.preview.three", "settings.preview.threeMeta"}}};
  bool first = true;
  for (const auto& [title, meta] : items) {
    Element item = Element()
                       .column()
                       .padding_x(0.6f * b)
                       .padding_y(compact ? 0.25f * b : 0.5f * b)
                       .radius(0.5f * b)
                       .child(text(t(state, title), b, 1.375f * b, p.text))
                       .child(text(t(state, meta), 0.82f * b, 1.375f * 0.82f * b, p.muted));
    // Only the first entry is drawn as selected, with the surface and hairline that the scheme
    // pictures use too.
    if (first) item = std::move(item).background(p.surface).shadow(hairline(p.border));
    first = false;
    list = std::move(list).child(std::move(item));
  }
  // The plus button is 1.6 b wide, below both minimum heights of 2 b and 2.4 b, so the compact
  // setting can lower the row without squeezing it.
  list = std::move(list).child(
      Element()
          .row()
          .min_height(compact ? 2.0f * b : 2.4f * b)
          .gap(0.3f * b)
          .padding_x(0.6f * b)
          .align_items(AlignKeyword::center)
          .child(Element()
                     .size(1.6f * b, 1.6f * b)
                     .radius(999)
                     .centred()
                     .background(p.accent)
                     .child(text("+", 0.95f * b, 0.95f * b, p.on_accent)))
          .child(text(t(state, "settings.preview.compose"), b, 1.5f * b, p.muted)));
  return Element()
      .key("row-preview")
      .padding(12)
      .child(ui::width_fraction(std::move(list), 1).max_width(400));
}

}  // namespace

// Builds the whole page afresh from the state and the view and changes neither. Changes happen
// only in the handlers attached along the way, and they show in the next build.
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
  // Tints the whole block, accent card included. The padding of 6 gives the tint its margin, and
  // the matching negative top margin keeps the content where it was.
  if (state.highlight == "theme")
    themes = std::move(themes).background(with_alpha(p.accent, 0.1f)).radius(16);

  // Preferring the pending size keeps the slider and its figure in step with the pointer during a
  // drag, and live_preview makes the same choice. Passing the stored zoom here would hold the
  // thumb still until release.
  const double size = state.pending_size.value_or(s.zoom);
  std::vector<Element> rows;
  rows.push_back(live_preview(state, view));
  rows.push_back(slider_row(state, view, "contrast", "settings.contrast", "settings.contrastHint",
                            kContrastSlider, s.contrast, contrast_text(s.contrast), &set_contrast));
  rows.push_back(slider_row(state, view, "zoom", "settings.size", "settings.sizeHint", kSizeSlider,
                            size, size_text(size), &set_size));
  // This array is gone when the function returns. The rows stay valid because choice_row copies
  // each entry into its handler and the entries view string literals.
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
                                            // The new value is the opposite of what the switch
                                            // showed when it was pressed, as passed in was_on, and
                                            // not of what the settings hold by then.
                                            edited.reduce_motion = !was_on;
                                            commit_settings(st, std::move(edited));
                                          }));
    rows.push_back(setting_row_finish(std::move(row), state, view));
  }

  // The elements are moved in with push_back because a braced list would copy them.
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
