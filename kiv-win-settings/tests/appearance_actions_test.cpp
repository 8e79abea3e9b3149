// The appearance page's decisions: themes for one mode or both, the
// sliders' steps and texts, and the size committed only on release.

#include "kiv-win-settings/appearance_actions.h"

#include <gtest/gtest.h>

namespace kiv::settings_window {
namespace {

TEST(AppearanceThemes, BothModesBringTheThemesAccentUnlessLightAlreadyHadIt) {
  struct Case {
    std::string light, dark, accent;
    std::string_view name;
    bool for_light, for_dark;
    std::string want_light, want_dark, want_accent;
  };
  const std::vector<Case> cases = {
      {"paper", "midnight", "rose", "moss", true, true, "moss", "moss", "moss"},
      {"moss", "paper", "rose", "moss", true, true, "moss", "moss", "rose"},
      {"paper", "paper", "amber", "midnight", true, false, "midnight", "paper", "amber"},
      {"paper", "paper", "amber", "midnight", false, true, "paper", "midnight", "amber"},
      {"paper", "paper", "amber", "neon", true, true, "neon", "neon", "amber"},
      {"paper", "ink", "amber", "mono", false, false, "paper", "ink", "amber"},
  };
  for (const Case& c : cases) {
    core::Settings settings;
    settings.light_theme = c.light;
    settings.dark_theme = c.dark;
    settings.accent = c.accent;
    set_theme_for_modes(settings, c.name, c.for_light, c.for_dark);
    EXPECT_EQ(settings.light_theme, c.want_light) << c.name;
    EXPECT_EQ(settings.dark_theme, c.want_dark) << c.name;
    EXPECT_EQ(settings.accent, c.want_accent) << c.name;
  }
}

TEST(AppearanceSliders, ValuesSnapToStepsAndReadAsPercentages) {
  EXPECT_EQ(slider_value_at(kContrastSlider, 0, kSliderWidth), 0);
  EXPECT_EQ(slider_value_at(kContrastSlider, kSliderWidth / 2, kSliderWidth), 50);
  EXPECT_EQ(slider_value_at(kContrastSlider, kSliderWidth * 2, kSliderWidth), 100);
  EXPECT_EQ(slider_value_at(kContrastSlider, -5, kSliderWidth), 0);
  EXPECT_NEAR(slider_value_at(kSizeSlider, kSliderWidth * 4 / 7, kSliderWidth), 1.2, 1e-9);
  for (const auto& [contrast, text] : {std::pair{0.0, "0%"}, std::pair{50.0, "100%"},
                                       std::pair{100.0, "200%"}, std::pair{33.9, "66%"}})
    EXPECT_EQ(contrast_text(contrast), text) << contrast;
  EXPECT_EQ(size_text(1.2), "120%");
}

TEST(AppearanceSliders, SizeCommitsOnceOnReleaseAndOnlyWhenItChanges) {
  std::vector<core::Settings> sent;
  SettingsWindowState state = new_settings_state(
      {}, [&sent](std::unique_ptr<core::Settings> edited) { sent.push_back(*edited); });
  state.pending_size = 1.3;
  release_size(state, 1.2999);
  EXPECT_FALSE(state.pending_size);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NEAR(sent[0].zoom, 1.3, 1e-9);
  state.pending_size = 1.31;
  release_size(state, 1.31);  // rounds to the current size
  EXPECT_FALSE(state.pending_size);
  EXPECT_EQ(sent.size(), 1u);
  release_size(state, 9);  // held to the largest size
  EXPECT_NEAR(state.settings.zoom, 1.5, 1e-9);
}

}  // namespace
}  // namespace kiv::settings_window
