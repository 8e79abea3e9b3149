/*
 * Takes a backdrop image through its preparation: centred crop to the output's aspect, compositing
 * over black, and resizing to the output's size. The steps are tested one by one on small arrays,
 * then together through PNG files, where refusals must carry the path. The last test covers the
 * size arithmetic for the output itself.
 */
#include "oskel-tooling/desktop_backdrop.h"

#include <gtest/gtest.h>

#include "oskel-tooling/png_file.h"
#include "testkit_temp_folder/temp_folder.h"

namespace oskel {
namespace {

TEST(DesktopBackdrop, CropKeepsTheCentreAtTheOutputsAspect) {
  struct Case {
    std::uint32_t iw, ih, W, H;
    BackdropCrop crop;
  };
  // For 100x201 the crop drops 101 rows, 50 above and 51 below. For 10x1 the matching height would
  // be 10 / 4000 of a row, which is raised to 1.
  const Case cases[] = {
      {1280, 800, 1280, 800, {0, 0, 1280, 800}},  // already the output
      {100, 201, 100, 100, {0, 50, 100, 100}},    // odd extra row stays at the bottom
      {300, 100, 100, 100, {100, 0, 100, 100}},   // wider: left and right go
      {10, 1, 4000, 1, {0, 0, 10, 1}},            // never below one row
  };
  for (const Case& c : cases)
    EXPECT_EQ(backdrop_crop(c.iw, c.ih, c.W, c.H), c.crop) << c.iw << "x" << c.ih;
}

TEST(DesktopBackdrop, PixelsAreCompositedOverBlack) {
  // Colour is scaled by alpha and alpha then becomes 255: at alpha 128, 10 gives 5 and 200 gives
  // 100. The opaque pixel must not change.
  std::vector<std::uint8_t> pixels{255, 255, 255, 0, 255, 10, 200, 128, 7, 8, 9, 255};
  premultiply_opaque(pixels);
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0, 0, 0, 255, 128, 5, 100, 255, 7, 8, 9, 255}));
}

TEST(DesktopBackdrop, ResizingKeepsFlatColourAndAnExactSizeUntouched) {
  Rgba8 flat{8, 6, {}};
  for (int i = 0; i < 8 * 6; ++i) flat.pixels.insert(flat.pixels.end(), {40, 120, 200, 255});
  // The same size, a smaller one and a larger one. The filter's weights must sum to one at the
  // borders too, or the flat colour would drift there.
  for (auto [w, h] : {std::pair{8u, 6u}, std::pair{3u, 2u}, std::pair{20u, 17u}}) {
    const Rgba8 out = resize_catmull_rom(flat, w, h);
    ASSERT_EQ(out.pixels.size(), std::size_t{w} * h * 4);
    for (std::size_t i = 0; i < out.pixels.size(); i += 4)
      ASSERT_EQ((std::array{out.pixels[i], out.pixels[i + 1], out.pixels[i + 2]}),
                (std::array<std::uint8_t, 3>{40, 120, 200}))
          << w << "x" << h << " at " << i / 4;
  }
  // Halving a two-column image blends the columns it covers.
  Rgba8 stripes{4, 1, {0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255}};
  // The filter also reaches across the black and white boundary, so the two results are bounded
  // instead of exact. Index 4 is the red of the second pixel.
  const Rgba8 half = resize_catmull_rom(stripes, 2, 1);
  EXPECT_LT(half.pixels[0], 40);
  EXPECT_GT(half.pixels[4], 215);
}

TEST(DesktopBackdrop, FilesAreCheckedBeforeTheirPixelsAreRead) {
  kiv::testkit::TempFolder folder;
  const auto wide = folder.path() / "wide.png";
  // The height is well within the limit; the width alone causes the refusal.
  ASSERT_TRUE(write_png_file(wide, 20000, 100, std::vector<std::uint8_t>(20000 * 100 * 4, 9)));
  const auto refused = prepare_backdrop(wide, 100, 100);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message,
            wide.string() + ": 20000x100 pixels; a backdrop is at most 16384 pixels a side");

  const auto missing = prepare_backdrop((folder.path() / "none.png").string(), 10, 10);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message.starts_with((folder.path() / "none.png").string() + ": "));
  const auto text = folder.write("notes.png", "not a picture");
  EXPECT_FALSE(prepare_backdrop(text, 10, 10));

  // A backdrop of the output's size comes back pixel for pixel, made opaque.
  const auto exact = folder.path() / "exact.png";
  std::vector<std::uint8_t> pixels;
  // Red differs from pixel to pixel, so a shifted or resampled result would not compare equal.
  for (int i = 0; i < 6; ++i)
    pixels.insert(pixels.end(), {static_cast<std::uint8_t>(i * 40), 50, 60, 255});
  // A fully transparent first pixel must come back as opaque black, losing its green 50 and blue
  // 60.
  pixels[3] = 0;
  ASSERT_TRUE(write_png_file(exact, 3, 2, pixels));
  const auto backdrop = prepare_backdrop(exact, 3, 2);
  ASSERT_TRUE(backdrop) << backdrop.error().message;
  pixels[0] = pixels[1] = pixels[2] = 0;
  pixels[3] = 255;
  EXPECT_EQ(backdrop->pixels, pixels);
}

TEST(DesktopBackdrop, OutputThatCannotFitInMemoryIsRefused) {
  EXPECT_EQ(output_byte_size(1280, 800).value(), 1280u * 800 * 4);
  // The byte count, about 7.4e19, exceeds 64 bits, so the product has to be checked before it is
  // used.
  const auto huge = output_byte_size(4294967295u, 4294967295u);
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error().message, "4294967295x4294967295 pixels is too large");
}

}  // namespace
}  // namespace oskel
