/*
 * Backs the appearance settings: choosing a theme for light mode, dark mode or both, turning
 * slider positions and key steps into values, drawing a slanted split picture, and formatting
 * percentages. Most of it is plain calculation on its arguments. Only the end of a size drag
 * touches the window state, and it changes the settings by committing an edited copy.
 */
#include "kiv-win-settings/appearance_actions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

#include "kiv-win-settings/settings_logic.h"

namespace kiv::settings_window {

namespace {

struct ThemeAccent {
  std::string_view theme;
  std::string_view accent;
};
// A theme absent from this table leaves the accent as it was.
constexpr std::array<ThemeAccent, 6> kThemeAccents = {{{"paper", "amber"},
                                                       {"ink", "ink"},
                                                       {"midnight", "cobalt"},
                                                       {"moss", "moss"},
                                                       {"rose", "rose"},
                                                       {"mono", "ink"}}};

}  // namespace

// The accent follows the theme only when both modes are set at once and the light theme really
// changes, so picking the same theme again keeps an accent chosen separately. With neither flag
// set, nothing changes.
void set_theme_for_modes(core::Settings& settings, std::string_view name, bool light, bool dark) {
  if (light && dark) {
    // Must run before light_theme is overwritten below, or the names would always match.
    if (name != settings.light_theme)
      for (const ThemeAccent& entry : kThemeAccents)
        if (entry.theme == name) settings.accent = std::string(entry.accent);
    settings.light_theme = std::string(name);
    settings.dark_theme = std::string(name);
  } else if (light) {
    settings.light_theme = std::string(name);
  } else if (dark) {
    settings.dark_theme = std::string(name);
  }
}

// The thumb's centre travels from half a thumb inside one end to half a thumb inside the other, so
// that run, not the full width, maps to the range. From 0.8 to 1.5 by 0.1, a fraction of 0.4 gives
// 1.08, which snaps to 1.1.
double slider_value_at(const SliderSpec& spec, float x, float width) {
  const double run = width - kSliderThumb;
  // A track no wider than the thumb has no run to divide by and yields the minimum.
  const double fraction =
      run > 0 ? std::clamp((static_cast<double>(x) - kSliderThumb / 2) / run, 0.0, 1.0) : 0.0;
  const double raw = spec.minimum + fraction * (spec.maximum - spec.minimum);
  const double steps = std::round((raw - spec.minimum) / spec.step);
  // Rounding can pass the maximum when the range is no whole number of steps.
  return std::clamp(spec.minimum + steps * spec.step, spec.minimum, spec.maximum);
}

// Snaps after moving, so a value off the grid returns to it: 1.04 plus one 0.1 step from 0.8 gives
// 1.1.
double slider_stepped(const SliderSpec& spec, double value, int steps) {
  const double raw = value + steps * spec.step;
  const double snapped = std::round((raw - spec.minimum) / spec.step) * spec.step + spec.minimum;
  return std::clamp(snapped, spec.minimum, spec.maximum);
}

// Appends the part of a rounded rectangle right of a slanted line, which runs from 62% of the
// width at the top to 38% at the bottom.
void scheme_split_polygon(float width, float height, std::vector<oskel::FilledPath>& out,
                          oskel::Color color, const std::array<float, 4>& rect, float radius) {
  const auto [x, y, w, h] = rect;
  // Limits the radius to half the shorter side; a NaN or negative one becomes 0, giving square
  // corners.
  float r = radius;
  for (const float limit : {w / 2, h / 2})
    if (!std::isnan(limit) && (std::isnan(r) || limit < r)) r = limit;
  if (!(r > 0)) r = 0;
  constexpr float kQuarter = std::numbers::pi_v<float> / 2;
  const std::array<std::array<float, 3>, 4> corners = {{{x + w - r, y + r, -kQuarter},
                                                        {x + w - r, y + h - r, 0},
                                                        {x + r, y + h - r, kQuarter},
                                                        {x + r, y + r, 2 * kQuarter}}};
  std::vector<oskel::Point> outline;
  for (const auto& [cx, cy, start] : corners)
    for (int i = 0; i <= 8; ++i) {
      // Nine points per quarter turn, a sixteenth of pi apart.
      const float angle = start + static_cast<float>(i) * std::numbers::pi_v<float> / 16;
      outline.push_back({cx + r * std::cos(angle), cy + r * std::sin(angle)});
    }
  // Signed distance past the line along x: kept when not negative.
  const auto side = [&](oskel::Point p) { return p.x - (0.62f - 0.24f * p.y / height) * width; };
  std::vector<oskel::Point> kept;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const oskel::Point a = outline[i];
    const oskel::Point b = outline[(i + 1) % outline.size()];
    const float da = side(a), db = side(b);
    if (da >= 0) kept.push_back(a);
    if ((da >= 0) != (db >= 0)) {
      // The ends lie on different sides, so the divisor is never zero; distances 3 and -1 cross at
      // 0.75.
      const float t = da / (da - db);
      kept.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    }
  }
  if (kept.size() > 2) out.push_back({std::move(kept), color});
}

std::string contrast_text(double contrast) {
  // Truncated and saturating, then doubled: 50 reads 100%.
  const double truncated = std::trunc(contrast);
  const long long whole = std::isnan(truncated) ? 0
                          : truncated >= static_cast<double>(std::numeric_limits<int>::max())
                              ? std::numeric_limits<int>::max()
                          : truncated <= static_cast<double>(std::numeric_limits<int>::min())
                              ? std::numeric_limits<int>::min()
                              : static_cast<long long>(truncated);
  // The sum is done in long long because twice the int limit would overflow an int.
  return std::to_string(2 * whole) + "%";
}

std::string size_text(double size) {
  // Rounds because 100 * 1.15 falls just below 115 in binary.
  return std::to_string(static_cast<long long>(std::round(100 * size))) + "%";
}

void release_size(SettingsWindowState& state, double value) {
  // Cleared even when nothing is committed, so the drag value never outlives the drag.
  state.pending_size.reset();
  const double rounded = std::clamp(std::round(value * 10) / 10, 0.8, 1.5);
  // The tolerance absorbs floating-point noise, so an unchanged size causes no commit.
  if (std::abs(rounded - state.settings.zoom) <= 1e-9) return;
  core::Settings edited = state.settings;
  edited.zoom = rounded;
  commit_settings(state, std::move(edited));
}

}  // namespace kiv::settings_window
