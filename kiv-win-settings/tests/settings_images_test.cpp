// The settings window's pictures come from its own pool: every provider has
// a monogram, the program icon decodes at its size, and a tray glyph is
// drawn again only when its document changes.

#include "kiv-win-settings/settings_images.h"

#include <gtest/gtest.h>

#include "kiv-win-settings/tray_glyphs.h"

namespace kiv::settings_window {
namespace {

std::pair<std::uint32_t, std::uint32_t> decoded_size(const ImageRef& image) {
  const kiv::Result<oskel::LevelList> levels = image->wait();
  if (!levels || !*levels || (*levels)->empty()) return {0, 0};
  return {(*levels)->front().width, (*levels)->front().height};
}

TEST(SettingsImages, EveryProviderHasAMonogramAndTheIconDecodesAtItsSize) {
  ImagePool pool([] {});
  ProviderLogos logos;
  load_provider_logos(logos, pool);
  ASSERT_TRUE(logos.app_icon);
  EXPECT_EQ(decoded_size(logos.app_icon), std::pair(128u, 128u));
  ASSERT_EQ(logos.logos.size(), kProviderLogoIds.size());
  for (const std::string_view id : kProviderLogoIds) {
    const auto found = logos.logos.find(id);
    ASSERT_NE(found, logos.logos.end()) << id;
    EXPECT_EQ(decoded_size(found->second), std::pair(64u, 64u)) << id;
    EXPECT_TRUE(image_ready(found->second)) << id;
  }
  // The letter is drawn: white ink in the middle of the tile.
  const auto levels = logos.logos.at("openai")->wait();
  ASSERT_TRUE(levels && *levels && !(*levels)->empty());
  const oskel::PixelLevel& level = (*levels)->front();
  int white = 0;
  for (std::uint32_t y = 16; y < 48; ++y)
    for (std::uint32_t x = 16; x < 48; ++x) {
      const std::uint8_t* px = &level.rgba[(y * level.width + x) * 4];
      if (px[0] > 220 && px[1] > 220 && px[2] > 220) ++white;
    }
  EXPECT_GT(white, 40);
  // A catalogue provider wears its own colour; an unknown id the grey.
  EXPECT_EQ(provider_logo_svg("not-a-provider").find("#8e8e93") != std::string::npos, true);
  EXPECT_NE(provider_logo_svg("openai"), provider_logo_svg("groq"));
}

TEST(SettingsImages, ATrayGlyphIsRasterisedOncePerDocument) {
  ImagePool pool([] {});
  const std::string ink = tray_glyph_svg("fold", "#112233");
  const ImageRef first = pool.named_svg("fold#112233", ink, 16);
  EXPECT_EQ(pool.named_svg("fold#112233", ink, 16), first);
  EXPECT_EQ(decoded_size(first), std::pair(32u, 32u));
  const ImageRef other = pool.named_svg("fold#445566", tray_glyph_svg("fold", "#445566"), 16);
  EXPECT_NE(other, first);
  // The first colour's glyph stays beside the new one.
  EXPECT_EQ(pool.named_svg("fold#112233", ink, 16), first);
}

}  // namespace
}  // namespace kiv::settings_window
