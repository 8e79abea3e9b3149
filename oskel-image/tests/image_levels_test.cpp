/*
 * Checks the chain of ever smaller levels built from RGBA pixels: which inputs are refused, the
 * size of each level, and the exact bytes that averaging yields. Expected colours are worked out
 * in linear light with premultiplied alpha and then encoded as sRGB.
 */
#include "oskel-image/image_levels.h"

#include <gtest/gtest.h>

#include <utility>

namespace oskel {
namespace {

TEST(ImageLevels, RejectsBadDimensionsAndLengths) {
  struct Case {
    std::uint32_t w, h;
    std::size_t bytes;
  };
  // The 8193-wide case has the right byte count, so its width alone is at fault. The last two miss
  // the 16 bytes of a 2 × 2 image by one on either side.
  for (const Case& c : {Case{0, 1, 0}, Case{8193, 1, 8193 * 4}, Case{2, 2, 15}, Case{2, 2, 17}}) {
    auto r = build_image_levels(c.w, c.h, std::vector<std::uint8_t>(c.bytes));
    ASSERT_FALSE(r) << c.w << "x" << c.h << " " << c.bytes;
    EXPECT_EQ(r.error().message, "RGBA image dimensions or byte length are invalid");
  }
  EXPECT_TRUE(build_image_levels(8192, 1, std::vector<std::uint8_t>(8192 * 4)));
}

TEST(ImageLevels, ChainHalvesDownToOnePixel) {
  auto r = build_image_levels(64, 16, std::vector<std::uint8_t>(64 * 16 * 4, 255));
  ASSERT_TRUE(r);
  // A side that has reached 1 stays there while the other goes on halving, as from 4 × 1 to 2 × 1.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> want = {
      {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}};
  ASSERT_EQ((*r)->size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ((**r)[i].width, want[i].first);
    EXPECT_EQ((**r)[i].height, want[i].second);
  }
  EXPECT_EQ((*build_image_levels(1, 1, {1, 2, 3, 4}))->size(), 1u);
}

TEST(ImageLevels, AveragesInLinearLightPremultiplied) {
  // One opaque white pixel and three transparent ones.
  std::vector<std::uint8_t> px(16, 0);
  px[0] = px[1] = px[2] = px[3] = 255;
  px[4] = 200;  // a transparent pixel's colour never shows
  auto r = build_image_levels(2, 2, px);
  ASSERT_TRUE(r);
  ASSERT_EQ((*r)->size(), 2u);
  EXPECT_EQ((**r)[0].rgba[4], 0);
  // Alpha is 255 / 4, rounded to 64. The premultiplied linear colour is 1/4, which sRGB encodes as
  // 137, so colour bytes may exceed alpha here. Averaging the bytes directly would give 64.
  EXPECT_EQ((**r)[1].rgba, (std::vector<std::uint8_t>{137, 137, 137, 64}));
}

TEST(ImageLevels, OddWidthsWeighByArea) {
  // 3 × 1: white, black, white, all opaque: linear mean 2/3.
  auto r = build_image_levels(3, 1, {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255});
  ASSERT_TRUE(r);
  ASSERT_EQ((*r)->size(), 2u);
  EXPECT_EQ((**r)[1].width, 1u);
  // Linear 2/3 encodes as 213. Dropping the third pixel would leave a mean of 1/2, about 188, and
  // averaging the bytes would give 170.
  EXPECT_EQ((**r)[1].rgba, (std::vector<std::uint8_t>{213, 213, 213, 255}));
}

TEST(ImageLevels, OpaqueLevelZeroIsUnchangedTransparentIsZero) {
  std::vector<std::uint8_t> opaque = {10, 20, 30, 255, 40, 50, 60, 255};
  EXPECT_EQ((**build_image_levels(2, 1, opaque))[0].rgba, opaque);
  // With zero alpha throughout, the 4 × 4, 2 × 2 and 1 × 1 levels must all stay zero.
  const LevelList clear = *build_image_levels(4, 4, std::vector<std::uint8_t>(64, 0));
  for (const PixelLevel& level : *clear)
    for (std::uint8_t b : level.rgba) EXPECT_EQ(b, 0);
}

}  // namespace
}  // namespace oskel
