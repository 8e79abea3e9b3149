#pragma once
// How the small windows beside the main one (panels, the file window, the
// draw window) look: the user's palette for the desktop's appearance, their
// text weight and language. Without a shared model (a window made alone, as
// tests and scenes do) the look is the default paper theme in English.

#include "kiv-i18n/ui_language.h"
#include "kiv-ui/app_model.h"
#include "kiv-ui/palette.h"
#include "oskel-app/window_frames.h"

namespace kiv::app {

struct PanelLook {
  ui::Palette palette;
  float weight = 400;
  i18n::UiLanguage language = i18n::kEnglish;
};

PanelLook panel_look(const ui::SharedAppModel& model, oskel::WindowAppearance appearance);

}  // namespace kiv::app
