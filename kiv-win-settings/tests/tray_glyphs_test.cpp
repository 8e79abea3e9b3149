// The tray glyphs: their SVG text, that librsvg draws each one, and the
// colours the tray page mixes for them.

#include "kiv-win-settings/tray_glyphs.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "oskel-image/svg.h"

namespace kiv::settings_window {
namespace {

// The names match exactly: a capital letter, a trailing space or an empty string counts as
// unknown. The two functions fall back differently, so a raw setting passed straight to the
// drawing function gives the fold, while one passed through tray_style_of first gives "drov".
TEST(TrayGlyphs, UnknownSettingMeansDrovAndUnknownStyleDrawsTheFold) {
  for (std::string_view style : kTrayGlyphStyles) EXPECT_EQ(tray_style_of(style), style);
  for (std::string_view other : {"sparkle", "", "Drov", "fold "})
    EXPECT_EQ(tray_style_of(other), "drov") << other;
  EXPECT_EQ(tray_glyph_svg("sparkle", "#112233"), tray_glyph_svg("fold", "#112233"));
  // The whole text is compared, so even a reordered attribute or a changed space fails here. The
  // colour argument lands in the stroke attribute; the fill stays "none".
  EXPECT_EQ(tray_glyph_svg("fold", "#112233"),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" "
            "viewBox=\"0 0 32 32\" fill=\"none\" stroke=\"#112233\" stroke-linecap=\"round\" "
            "stroke-linejoin=\"round\" stroke-width=\"1.8\">"
            "<path d=\"M9 6.5h9.6L23 11.2V25.5H9V6.5Zm9.6 0V11.2H23\"/></svg>");
}

TEST(TrayGlyphs, EveryStyleRendersVisibleStrokesInItsColour) {
  for (std::string_view style : kTrayGlyphStyles) {
    const std::string svg = tray_glyph_svg(style, "#ff0000");
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size());
    auto image = oskel::rasterize_svg(bytes, 32);
    ASSERT_TRUE(image) << style << ": " << image.error().message;
    std::size_t red = 0;
    // Each pixel is four bytes, red first and alpha last. Only mostly opaque, clearly red pixels
    // count, which leaves out the faint edges of the strokes.
    for (std::size_t i = 0; i + 3 < image->bytes.size(); i += 4)
      if (image->bytes[i + 3] > 128 && image->bytes[i] > 200 && image->bytes[i + 1] < 60) ++red;
    EXPECT_GT(red, 20u) << style;
  }
}

TEST(TrayGlyphs, ColourIsTheTextForTheSelectedStyleAndAMixForTheOthers) {
  ui::Palette palette;
  palette.text = {1, 1, 1, 1};
  palette.surface = {0, 0, 0, 1};
  EXPECT_EQ(tray_glyph_colour(palette, true), "#ffffff");
  // Three quarters of the way in sRGB: 0.75 × 255 = 191.25.
  EXPECT_EQ(tray_glyph_colour(palette, false), "#bfbfbf");
  palette.text = {0, 0, 0, 1};
  palette.surface = {1, 1, 1, 1};
  // With the colours swapped, only the surface's quarter adds light: 0.25 × 255 = 63.75, which
  // rounds to 64, or 40 in hex.
  EXPECT_EQ(tray_glyph_colour(palette, false), "#404040");
  // A mid grey stays itself: the palette's channels are sRGB already and
  // are not encoded once more. Mixed: 0.75 × 128 + 0.25 × 255 = 159.75.
  palette.text = {128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1};
  EXPECT_EQ(tray_glyph_colour(palette, true), "#808080");
  EXPECT_EQ(tray_glyph_colour(palette, false), "#a0a0a0");
}

TEST(TrayGlyphs, TheSelectedGlyphIsExactlyEachThemesTextColour) {
  for (const std::string_view theme : {"paper", "ink", "midnight", "moss", "rose", "mono"})
    for (const bool dark : {false, true}) {
      const ui::PaletteCodes codes = ui::palette_codes(theme, "amber", dark, 50);
      // Eight characters hold the hash sign, six hex digits and the closing null.
      char text[8];
      std::snprintf(text, sizeof text, "#%06x", codes[3]);
      // Both palettes are built from the same arguments, so the channels, turned back into hex,
      // must give the exact code they came from, with no rounding drift.
      EXPECT_EQ(tray_glyph_colour(ui::palette_by_theme_name(theme, "amber", dark, 50), true), text)
          << theme << (dark ? " dark" : " light");
    }
}

}  // namespace
}  // namespace kiv::settings_window
