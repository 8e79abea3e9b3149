#pragma once
// What the onboarding window draws: the frame (step dots, the current
// step's body, the footer) and each step's page. Views only read the
// state; their handlers change it.

#include <optional>
#include <string>

#include "kiv-ui/palette.h"
#include "kiv-win-setup/onboard_state.h"
#include "oskel/element.h"

namespace kiv::setup {

// The palette of the settings copy: "dark" and "light" force the mode,
// anything else follows the desktop.
ui::Palette onboard_palette(const core::Settings& settings, bool system_dark);
oskel::Element onboarding_view(const OnboardState& state, bool system_dark);

// Welcome, capture, preferences and resume; none is the waiting page.
oskel::Element onboarding_pages(const OnboardState& state, std::optional<core::OnboardStep> page,
                                const ui::Palette& palette);
oskel::Element dictate_step_view(const OnboardState& state, const ui::Palette& palette);
oskel::Element done_step_view(const OnboardState& state, const ui::Palette& palette);

// "home › user › Documents › Kiv" for a vault path.
std::string vault_breadcrumb(std::string_view path);
// The one-time download's size ("213 MB", "1.5 GB").
std::string model_size_text(std::uint64_t bytes, i18n::UiLanguage language);
// The download's percent while it runs (and 100 when ready).
std::optional<int> download_percent(const OnboardState& state);

}  // namespace kiv::setup
