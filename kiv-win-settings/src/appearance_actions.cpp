#include "kiv-win-settings/appearance_actions.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "kiv-win-settings/settings_logic.h"

namespace kiv::settings_window {

namespace {

struct ThemeAccent {
  std::string_view theme;
  std::string_view accent;
};
constexpr std::array<ThemeAccent, 6> kThemeAccents = {{{"paper", "amber"},
                                                       {"ink", "ink"},
                                                       {"midnight", "cobalt"},
                                                       {"moss", "moss"},
                                                       {"rose", "rose"},
                                                       {"mono", "ink"}}};

}  // namespace

void set_theme_for_modes(core::Settings& settings, std::string_view name, bool light, bool dark) {
  if (light && dark) {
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

double slider_value_at(const SliderSpec& spec, float x, float width) {
  const double fraction = width > 0 ? std::clamp(static_cast<double>(x) / width, 0.0, 1.0) : 0.0;
  const double raw = spec.minimum + fraction * (spec.maximum - spec.minimum);
  const double steps = std::round((raw - spec.minimum) / spec.step);
  return std::clamp(spec.minimum + steps * spec.step, spec.minimum, spec.maximum);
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
  return std::to_string(2 * whole) + "%";
}

std::string size_text(double size) {
  return std::to_string(static_cast<long long>(std::round(100 * size))) + "%";
}

void release_size(SettingsWindowState& state, double value) {
  state.pending_size.reset();
  const double rounded = std::clamp(std::round(value * 10) / 10, 0.8, 1.5);
  if (std::abs(rounded - state.settings.zoom) <= 1e-9) return;
  core::Settings edited = state.settings;
  edited.zoom = rounded;
  commit_settings(state, std::move(edited));
}

}  // namespace kiv::settings_window
