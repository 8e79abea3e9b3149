#pragma once
// The colours every window draws with: six themes, five accents, a contrast
// step. Computed afresh for every commit; nothing is cached.
//
// The colours are handed out as the element model takes them: sRGB-encoded
// channels from 0 to 1 (code / 255), which the paint build turns into linear
// light for the renderer. Handing out linear values here would convert them
// twice and darken every window.

#include <array>
#include <cstdint>
#include <string_view>

#include "kiv-ui/app_model.h"
#include "oskel/geometry.h"

namespace kiv::ui {

struct Palette {
  oskel::Color background;  // window and card background
  oskel::Color border;      // borders and dividers
  oskel::Color surface;     // raised surfaces
  oskel::Color text;        // primary text
  oskel::Color fill;        // subtle fills: key caps, inline code
  oskel::Color muted;       // secondary text, Markdown marks
  oskel::Color accent;      // buttons, focus rings, the selected note, links
  oskel::Color on_accent;   // text drawn on the accent
  bool dark = false;
};

// The eight colours as packed sRGB 0xRRGGBB, in the field order of
// `Palette`.
using PaletteCodes = std::array<std::uint32_t, 8>;

// Unknown theme ids give "paper", unknown accents "amber" (exact,
// case-sensitive). `contrast` runs 0..100; 50 leaves the table's colours.
PaletteCodes palette_codes(std::string_view theme, std::string_view accent, bool dark,
                           float contrast);
Palette palette_by_theme_name(std::string_view theme, std::string_view accent, bool dark,
                              float contrast);

// The palette the settings ask for: "dark" and "light" schemes force the
// mode, anything else follows the desktop's dark flag.
Palette current_palette(AppModel& model, bool system_dark);
// The same from a settings record the caller already holds.
Palette settings_palette(const core::Settings& settings, bool system_dark);

// An accent button's hover shade: the accent at `share` (80 % unless said)
// over `backdrop`, opaque. The framework lays a hover colour over the
// button's own fill, so the accent at 80 % laid over the accent itself
// would show no change.
oskel::Color accent_hover(const Palette& palette, oskel::Color backdrop, float share = 0.8f);

// One packed sRGB colour as an element colour, alpha 1.
oskel::Color color_from_code(std::uint32_t code);

// The red of a failure or of a time gone by: #ff6467 on a dark palette,
// #e7000b on a light one.
oskel::Color warning_red(const Palette& palette);
// An 8-bit sRGB channel in linear light.
float srgb_to_linear(std::uint8_t channel);

}  // namespace kiv::ui
