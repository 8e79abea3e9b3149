#pragma once
// What the appearance page's controls decide: a theme for one mode or both,
// the sliders' values and texts, and the size committed on release.

#include <array>
#include <string_view>
#include <vector>

#include "kiv-core/settings.h"
#include "kiv-win-settings/settings_state.h"
#include "oskel/element_records.h"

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
inline constexpr float kSliderWidth = 128;
inline constexpr float kSliderThumb = 16;

// The value under `x` points along a slider `width` wide, on its steps: the
// thumb's centre runs from half a thumb in to half a thumb before the end.
double slider_value_at(const SliderSpec& spec, float x, float width);
// "100%" for contrast 50, "120%" for size 1.2.
std::string contrast_text(double contrast);
std::string size_text(double size);

// A slider's value `steps` key steps from `value`, on the steps and in range.
double slider_stepped(const SliderSpec& spec, double value, int steps);

// The part of a rounded rectangle right of the line from 62 % of the
// width at the top of a (width × height) box to 38 % at its bottom, as one
// filled path appended to `out`; nothing when fewer than three points stay.
void scheme_split_polygon(float width, float height, std::vector<oskel::FilledPath>& out,
                          oskel::Color color, const std::array<float, 4>& rect, float radius);

// The size slider let go: commits the rounded size when it differs.
void release_size(SettingsWindowState& state, double value);

}  // namespace kiv::settings_window
