#pragma once
// What the appearance page's controls decide: a theme for one mode or both,
// the sliders' values and texts, and the size committed on release.

#include <string_view>

#include "kiv-core/settings.h"
#include "kiv-win-settings/settings_state.h"

namespace kiv::settings_window {

// Gives `name` to the light mode, the dark mode or both; both also brings
// the theme's own accent unless the light mode already had the theme.
void set_theme_for_modes(core::Settings& settings, std::string_view name, bool light, bool dark);

struct SliderSpec {
  double minimum;
  double maximum;
  double step;
  double fallback;  // the reset value
};
inline constexpr SliderSpec kContrastSlider{0, 100, 1, 50};
inline constexpr SliderSpec kSizeSlider{0.8, 1.5, 0.1, 1.0};
inline constexpr float kSliderWidth = 160;

// The value under `x` points along a slider `width` wide, on its steps.
double slider_value_at(const SliderSpec& spec, float x, float width);
// "100%" for contrast 50, "120%" for size 1.2.
std::string contrast_text(double contrast);
std::string size_text(double size);

// The size slider let go: commits the rounded size when it differs.
void release_size(SettingsWindowState& state, double value);

}  // namespace kiv::settings_window
