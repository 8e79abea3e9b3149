#include "kiv-app/panel_look.h"

#include "kiv-app/main_window_view.h"

namespace kiv::app {

PanelLook panel_look(const ui::SharedAppModel& model, oskel::WindowAppearance appearance) {
  const bool dark = appearance == oskel::WindowAppearance::dark;
  if (!model) return {ui::palette_by_theme_name("paper", "amber", dark, 50)};
  PanelLook look{ui::current_palette(*model, dark)};
  auto locked = model->lock();
  look.weight = text_weight(locked->settings);
  look.language = locked->language;
  return look;
}

}  // namespace kiv::app
