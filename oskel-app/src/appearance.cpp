#include "oskel-app/appearance.h"

namespace oskel {

WindowAppearance window_appearance(const std::optional<std::string>& theme_option,
                                   std::optional<kiv::window::Theme> window_theme) {
  if (theme_option == "dark") return WindowAppearance::dark;
  if (theme_option == "light") return WindowAppearance::light;
  if (window_theme)
    return *window_theme == kiv::window::Theme::dark ? WindowAppearance::dark
                                                     : WindowAppearance::light;
  return WindowAppearance::dark;
}

}  // namespace oskel
