// The theme palette: the tables, the contrast step and the mode choice.

#include "kiv-ui/palette.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "oskel-motion/color.h"

namespace {

using kiv::ui::palette_by_theme_name;
using kiv::ui::palette_codes;
using kiv::ui::PaletteCodes;

std::string hex(const PaletteCodes& codes) {
  std::string out;
  for (std::uint32_t code : codes) {
    // Six digits, a space and the terminating zero fill the buffer exactly, so a code above
    // 0xffffff would be cut short.
    char text[8];
    std::snprintf(text, sizeof text, "%06x ", code);
    out += text;
  }
  return out;
}

// Each row gives the eight colours as one string in the order named below. The last two, accent
// and on-accent, stay the same across the contrast rows of a mode, while the other colours may
// move.
TEST(Palette, ContrastMovesTheThemeColours) {
  // background border surface text fill muted accent on-accent
  const struct {
    const char* theme;
    const char* accent;
    bool dark;
    float contrast;
    const char* expected;
  } cases[] = {
      {"paper", "amber", false, 50, "f7f4ee ddd4c6 fffdf8 1c1915 f1ece4 5c564f 934800 fff6ea "},
      {"paper", "amber", false, 100, "f9f6f2 7a756d fffdf8 030302 f1ece4 292724 934800 fff6ea "},
      {"paper", "amber", false, 0, "f7f4ee efeae2 fbf8f3 787570 f4f0e9 8e8982 934800 fff6ea "},
      // Contrast rounds to the nearest whole number and is held to 0..100.
      {"paper", "amber", false, 49.5f, "f7f4ee ddd4c6 fffdf8 1c1915 f1ece4 5c564f 934800 fff6ea "},
      {"paper", "amber", false, 50.4f, "f7f4ee ddd4c6 fffdf8 1c1915 f1ece4 5c564f 934800 fff6ea "},
      {"paper", "amber", false, 180, "f9f6f2 7a756d fffdf8 030302 f1ece4 292724 934800 fff6ea "},
      {"paper", "amber", false, -3, "f7f4ee efeae2 fbf8f3 787570 f4f0e9 8e8982 934800 fff6ea "},
      {"paper", "amber", true, 100, "100e0c 97938e 211d19 fefefd 2b261f e9e5e0 f0b429 2c1604 "},
      {"paper", "amber", true, 0, "141210 221e1a 1a1714 989591 211d18 938c84 f0b429 2c1604 "},
      // Unknown or differently cased ids fall back to paper and amber.
      {"Ink", "Ink", false, 50, "f7f4ee ddd4c6 fffdf8 1c1915 f1ece4 5c564f 934800 fff6ea "},
      {"", "", false, 50, "f7f4ee ddd4c6 fffdf8 1c1915 f1ece4 5c564f 934800 fff6ea "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(hex(palette_codes(c.theme, c.accent, c.dark, c.contrast)), c.expected)
        << c.theme << " " << c.dark << " " << c.contrast;
  // The accent never follows the contrast.
  for (float contrast : {0.0f, 50.0f, 100.0f}) {
    // Positions 6 and 7 are the accent and the colour used on it.
    const PaletteCodes ink = palette_codes("ink", "ink", true, contrast);
    EXPECT_EQ(ink[6], 0xf4f1eau);
    EXPECT_EQ(ink[7], 0x171614u);
  }
  // Between the table's rows the colours are interpolated. The text's green channel is 0x19 at
  // contrast 50 and 0x03 at 100, so 75 lands halfway, at 0x0e.
  const PaletteCodes three_quarters = palette_codes("paper", "amber", false, 75);
  EXPECT_EQ(three_quarters[3], 0x0f0e0cu);
  EXPECT_EQ(three_quarters[1], 0xaba499u);
}

TEST(Palette, ChannelsConvertToLinearLight) {
  // The value 10 lies on the straight part of the sRGB curve, 10 / 255 / 12.92 = 0.003035, and 128
  // on the power part, so both branches are covered.
  EXPECT_NEAR(kiv::ui::srgb_to_linear(10), 0.003035f, 1e-6f);
  EXPECT_NEAR(kiv::ui::srgb_to_linear(128), 0.2159f, 1e-4f);
  // Elements take the codes encoded; the paint build linearises them.
  const auto palette = palette_by_theme_name("cobalt-less", "cobalt", true, 50);
  EXPECT_TRUE(palette.dark);
  // The accent follows the second name, whatever the theme. Its channels are plain code / 255
  // values; a palette that had already converted them to linear light would fail here.
  EXPECT_EQ(palette.accent, (oskel::Color{0x8e / 255.0f, 0xb4 / 255.0f, 1.0f, 1.0f}));
}

TEST(Palette, TheAccentHoverIsEightyPercentAccentOverTheBackdrop) {
  kiv::ui::Palette palette;
  palette.accent = {0.8f, 0.4f, 0.1f, 1};
  // The mix happens in linear light, so the encoded channels are decoded before the shares are
  // compared.
  const auto light = [](float encoded) { return oskel::srgb_decode(encoded); };
  const oskel::Color white{1, 1, 1, 1}, black{0, 0, 0, 1};
  const oskel::Color over_white = kiv::ui::accent_hover(palette, white);
  const oskel::Color over_black = kiv::ui::accent_hover(palette, black);
  EXPECT_EQ(over_white.a, 1);
  // White adds its full 20 percent share, as its linear value is 1, while black in the check below
  // adds nothing. Mixing the encoded values instead would miss these numbers.
  EXPECT_NEAR(light(over_white.g), 0.8f * light(0.4f) + 0.2f, 1e-5f);
  EXPECT_NEAR(light(over_black.b), 0.8f * light(0.1f), 1e-5f);
  // Laid over the accent it differs from it, unlike the accent at 80 %.
  EXPECT_GT(over_white.b, palette.accent.b);
  // Over a darker backdrop the hover gets darker, over a lighter one lighter.
  EXPECT_LT(over_black.r, palette.accent.r);
}

TEST(Palette, TheSchemeChoosesTheMode) {
  kiv::core::Settings settings;
  // The two modes get different themes, so the background shows which one was picked and not
  // merely whether the dark flag is right.
  settings.light_theme = "moss";
  settings.dark_theme = "midnight";
  // "light" and "dark" override the system's setting, and "system" follows it. An empty scheme
  // gives light on a light system.
  const struct {
    const char* scheme;
    bool system_dark;
    bool dark;
  } cases[] = {{"light", true, false},
               {"dark", false, true},
               {"system", true, true},
               {"", false, false},
               {"system", false, false}};
  for (const auto& c : cases) {
    settings.scheme = c.scheme;
    kiv::ui::AppModelFields fields;
    fields.settings = settings;
    // The model takes over the fields, so they are built anew for each case.
    kiv::ui::AppModel model(std::move(fields));
    const auto palette = kiv::ui::current_palette(model, c.system_dark);
    EXPECT_EQ(palette.dark, c.dark) << c.scheme;
    // The expected palette names amber and 50 outright, which ties this test to the defaults of
    // the settings it leaves alone.
    const auto expected =
        palette_by_theme_name(c.dark ? "midnight" : "moss", "amber", c.dark, 50).background;
    EXPECT_EQ(palette.background, expected) << c.scheme;
  }
}

}  // namespace
