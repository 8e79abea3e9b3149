/*
 * Tests the decoding entry points with images encoded on the spot: PNG, JPEG with an orientation,
 * ICNS and SVG. decode_raster gives a single image, while decode_encoded_image gives the chain of
 * levels, whose first entry is the full-size picture. Refused input is checked too, such as an
 * oversized, unknown or cut-off file.
 */
#include "oskel-image/decode.h"

#include <gtest/gtest.h>

#include "image_fixtures.h"

namespace oskel {
namespace {

using test::bytes_of;

void put_be32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(std::uint8_t(x >> s));
}

// Lengths are big-endian and include their own 8-byte headers. A nonzero fix makes the container's
// stated length disagree with its real one.
std::vector<std::uint8_t> icns(const std::vector<std::vector<std::uint8_t>>& pngs, int fix = 0) {
  std::vector<std::uint8_t> body;
  for (const auto& png : pngs) {
    // Every picture gets the same type tag whatever its size, so the tag cannot tell the reader
    // which is largest.
    for (char c : std::string("ic09")) body.push_back(std::uint8_t(c));
    put_be32(body, std::uint32_t(png.size() + 8));
    body.insert(body.end(), png.begin(), png.end());
  }
  std::vector<std::uint8_t> out = bytes_of("icns");
  put_be32(out, std::uint32_t(body.size() + 8 + fix));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<std::uint8_t> solid(std::uint32_t w, std::uint32_t h, std::uint8_t grey) {
  std::vector<std::uint8_t> px(std::size_t(w) * h * 4, grey);
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  return px;
}

TEST(Decode, PngRoundTripsToLevels) {
  std::vector<std::uint8_t> px = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 9, 9, 9, 255};
  auto levels = decode_encoded_image(test::encode_png(2, 2, px));
  ASSERT_TRUE(levels) << levels.error().message;
  // The pixels are opaque, so premultiplying leaves the first level byte for byte equal to the
  // input.
  EXPECT_EQ((**levels)[0].rgba, px);
  EXPECT_EQ((*levels)->size(), 2u);
}

TEST(Decode, LimitsAreCheckedBeforeDecoding) {
  // One pixel over the largest side allowed.
  auto wide = decode_encoded_image(test::encode_png(8193, 1, solid(8193, 1, 0)));
  ASSERT_FALSE(wide);
  EXPECT_NE(wide.error().message.find("too large"), std::string::npos) << wide.error().message;
  auto junk = decode_encoded_image(bytes_of("GIF89a not supported"));
  ASSERT_FALSE(junk);
  auto cut = test::encode_png(4, 4, solid(4, 4, 7));
  cut.resize(cut.size() / 2);
  EXPECT_FALSE(decode_encoded_image(cut));
}

TEST(Decode, JpegOrientationIsApplied) {
  // 2 × 1: left pixel white, right pixel black, recorded as "rotate 90 CW".
  const std::vector<std::uint8_t> rgb = {255, 255, 255, 0, 0, 0};
  auto plain = decode_raster(test::encode_jpeg(2, 1, rgb, 0));
  ASSERT_TRUE(plain) << plain.error().message;
  EXPECT_EQ(plain->width, 2u);
  // Turning clockwise swaps the sides and brings the left pixel to the top.
  auto turned = decode_raster(test::encode_jpeg(2, 1, rgb, 6));
  ASSERT_TRUE(turned) << turned.error().message;
  ASSERT_EQ(turned->width, 1u);
  ASSERT_EQ(turned->height, 2u);
  // JPEG is lossy, so the checks leave room around pure white and black.
  EXPECT_GT(turned->bytes[0], 200);  // white on top
  EXPECT_LT(turned->bytes[4], 50);   // black below
  auto mirrored = decode_raster(test::encode_jpeg(2, 1, rgb, 2));
  ASSERT_TRUE(mirrored);
  // Orientation 2 mirrors left to right, which puts the black pixel first.
  EXPECT_LT(mirrored->bytes[0], 50);
}

TEST(Decode, IcnsPicksTheFirstLargestPng) {
  const auto small = test::encode_png(16, 16, solid(16, 16, 10));
  const auto first = test::encode_png(512, 512, solid(512, 512, 20));
  const auto second = test::encode_png(512, 512, solid(512, 512, 30));
  auto levels = decode_encoded_image(icns({small, first, second}));
  ASSERT_TRUE(levels) << levels.error().message;
  EXPECT_EQ((**levels)[0].width, 512u);
  // Grey 20 belongs to the first of the two 512 pixel pictures; 30 would mean the later one won.
  EXPECT_EQ((**levels)[0].rgba[0], 20);
  // A stated length one byte too long or too short must be refused.
  for (int fix : {1, -1}) {
    auto bad = decode_encoded_image(icns({small}, fix));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, "invalid ICNS container or no supported PNG representation");
  }
}

TEST(Decode, SvgBytesGoToTheSvgReader) {
  auto levels = decode_encoded_image(
      bytes_of("\n<svg xmlns='http://www.w3.org/2000/svg' width='8' height='4'/>"));
  ASSERT_TRUE(levels) << levels.error().message;
  // The leading newline is skipped when the SVG is recognised, and 8 × 4 comes out doubled, as
  // rasterize_svg does for a px of 0.
  EXPECT_EQ((**levels)[0].width, 16u);
  EXPECT_EQ((**levels)[0].height, 8u);
}

}  // namespace
}  // namespace oskel
