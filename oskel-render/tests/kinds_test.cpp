/*
 * Draws short instance lists through test::Frame into small offscreen images and compares single
 * pixels with values worked out by hand. The first group of tests covers what the record kinds
 * paint, the second the clip and fade words that a record carries with it. A pixel (x, y) stands
 * for its centre (x + 0.5, y + 0.5), so the expected coverages follow from the distance between
 * that point and an edge. Each test makes its own Frame and shares nothing with the others.
 */
#include <cmath>

#include "render_fixture.h"

namespace oskel {
namespace {

using test::Frame;
using test::rect_record;

constexpr Vec4 kRed{1, 0, 0, 1};
constexpr Vec4 kBlue{0, 0, 1, 1};

TEST(UberShader, RoundedRectFillsInsideWithAHalfPixelFeather) {
  Frame frame;
  const Instance rect = rect_record(4, 4, 10, 6, kRed);
  const auto image = frame.draw(std::span(&rect, 1), 20, 16);
  // The rectangle spans x from 4 to 14. Pixel 8 is well inside, while the centres of pixels 2 and
  // 15 lie 1.5 pixels outside, beyond the half-pixel feather.
  EXPECT_EQ(image.at(8, 6).r, 255);
  EXPECT_EQ(image.at(8, 6).a, 255);
  EXPECT_EQ(image.at(2, 6).a, 0);
  EXPECT_EQ(image.at(15, 6).a, 0);
  // A pixel centre exactly on the edge: d = 0, softness 0.5, coverage 0.5.
  Instance edge = rect_record(4.5f, 4, 10, 6, kRed);
  const auto half = frame.draw(std::span(&edge, 1), 20, 16);
  EXPECT_NEAR(half.at(4, 6).a, 128, 1);
}

TEST(UberShader, RingWiderThanHalfTheRectIsAllBorder) {
  Frame frame;
  // A 7-pixel border on a 12-pixel rectangle is more than half its width (6), so no inside is left
  // and the red fill must not show anywhere along the row.
  const Instance rect = Instance::rounded_rect({2, 2, 12, 12}, {}, kRed, kBlue, 7);
  const auto image = frame.draw(std::span(&rect, 1), 16, 16);
  for (int p : {3, 8, 12}) {
    EXPECT_EQ(image.at(p, 8).b, 255) << p;
    EXPECT_EQ(image.at(p, 8).r, 0) << p;
  }
}

TEST(UberShader, ShadowDeepInsideIsTheConstantInteriorValue) {
  Frame frame;
  const Instance shadow = Instance::shadow({10, 10, 100, 100}, 0, {1, 1, 1, 1}, 2);
  const auto image = frame.draw(std::span(&shadow, 1), 120, 120);
  const int expected = static_cast<int>(std::lround(0.99863125 * 255));
  EXPECT_EQ(image.at(60, 60).a, expected);
  EXPECT_EQ(image.at(60, 60).r, expected);
  // Halfway across the edge the Gaussian gives about half.
  // Half a pixel inside the edge: about 0.5 + erf(0.5 / (2 sqrt 2)) / 2.
  EXPECT_NEAR(image.at(10, 60).a,
              255 * 0.99863125 * (0.5 + 0.5 * std::erf(0.5 / (2 * std::sqrt(2.0)))), 3);
  // The centre at 2.5 is 7.5 pixels outside the edge, 3.75 sigmas for a sigma of 2, and the shadow
  // must have reached exactly zero there.
  EXPECT_EQ(image.at(2, 60).a, 0);
}

TEST(UberShader, GlyphCoverageIsRaisedToItsExponent) {
  Frame frame;
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) frame.atlas.pixels[0][y * kGlyphAtlasSide + x] = 128;
  }
  // The range is half-open: rows 0 to 3 were written above and have to be marked here for upload.
  frame.atlas.dirty[0] = std::pair{0u, 4u};
  const Instance glyphs[2] = {Instance::glyph({2, 2, 4, 4}, {1, 1, 1, 1}, 0, 0, 0, 1),
                              Instance::glyph({10, 2, 4, 4}, {1, 1, 1, 1}, 0, 0, 0, 2)};
  const auto image = frame.draw(glyphs, 16, 8);
  EXPECT_EQ(image.at(3, 3).a, 128);
  // Both glyphs read the same texels. Exponent 1 leaves 128 as it is; exponent 2 gives (128 /
  // 255)^2 x 255 = 64.25.
  EXPECT_NEAR(image.at(11, 3).a, std::lround(255 * std::pow(128 / 255.0, 2)), 1);
}

TEST(UberShader, ThinStrokeDrawsOnePixelWideAtItsWeight) {
  Frame frame;
  // Horizontal, through pixel centres of row 5.
  const Instance stroke =
      Instance::stroke_segment({0, 0, 20, 10}, 2, 5.5f, 18, 5.5f, kRed, 0.1f, false);
  const auto image = frame.draw(std::span(&stroke, 1), 20, 10);
  EXPECT_NEAR(image.at(10, 5).a, std::lround(0.2 * 255), 1);
  EXPECT_EQ(image.at(10, 3).a, 0);
  // A zero-length butt stroke draws nothing; round caps draw a dot.
  Instance dot =
      Instance::stroke_segment({0, 0, 20, 10}, 10.5f, 5.5f, 10.5f, 5.5f, kRed, 0.1f, false);
  EXPECT_EQ(frame.draw(std::span(&dot, 1), 20, 10).at(10, 5).a, 0);
  dot = Instance::stroke_segment({0, 0, 20, 10}, 10.5f, 5.5f, 10.5f, 5.5f, kRed, 0.1f, true);
  EXPECT_NEAR(frame.draw(std::span(&dot, 1), 20, 10).at(10, 5).a, std::lround(0.2 * 255), 1);
}

TEST(UberShader, TrianglesSharingAnEdgeCoverItsPixelsOnce) {
  Frame frame;
  // Two triangles of one square, the shared diagonal not antialiased; only
  // the outline edges are.
  const Vec4 colour{0.5f, 0, 0, 0.5f};
  // Edges a->b (bit 0) and c->a (bit 2) on the outline.
  const Instance a = Instance::triangle({0, 0, 16, 16}, 2, 2, 14, 2, 2, 14, colour, 5);
  // Edges 0 and 1 on the outline.
  const Instance b = Instance::triangle({0, 0, 16, 16}, 14, 2, 14, 14, 2, 14, colour, 3);
  const Instance both[2] = {a, b};
  const auto image = frame.draw(both, 16, 16);
  // Pixels (i, 15 - i) have their centres on the shared diagonal x + y = 16. Covered by both
  // triangles they would read 0.5 + 0.5 x 0.5 = 0.75, or 191; missed by both, 0.
  for (int i = 3; i < 13; ++i) {
    EXPECT_EQ(image.at(i, 15 - i).a, 128) << i;  // exactly one of the two
  }
}

TEST(UberShader, StopGradientWithEqualStopsIsAHardStep) {
  Frame frame;
  // t = 0.5 + (x - 10) / 20
  const Instance g =
      Instance::stop_gradient({0, 0, 20, 4}, {}, kRed, 0.5f, kBlue, 0.5f, {1.0f / 20, 0, 0, 0});
  const auto image = frame.draw(std::span(&g, 1), 20, 4);
  // The centre 5.5 gives t = 0.275 and 14.5 gives t = 0.725, on either side of the step at 0.5,
  // where the two stops leave no span to interpolate over.
  EXPECT_EQ(image.at(5, 2).r, 255);
  EXPECT_EQ(image.at(14, 2).b, 255);
  EXPECT_EQ(image.at(14, 2).r, 0);
}

TEST(UberShader, DashedBorderAlternatesDashesAndGaps) {
  Frame frame;
  const Instance d = Instance::dashed_border({2, 2, 60, 30}, {}, kRed, kRed, 2, 6, 6, 0);
  const auto image = frame.draw(std::span(&d, 1), 64, 34);
  // Row 3 runs inside the top border, and its 40 pixels hold a little over three periods of 12.
  // Feathered dash ends with alpha from 30 to 200 add to neither count.
  int on = 0, off = 0;
  for (int x = 12; x < 52; ++x) {
    (image.at(x, 3).a > 200 ? on : off) += image.at(x, 3).a > 200 || image.at(x, 3).a < 30;
  }
  EXPECT_GT(on, 12);
  EXPECT_GT(off, 12);
}

TEST(UberShader, EffectAndBackdropSlotsDrawNothingThemselves) {
  Frame frame;
  const Instance slots[2] = {Instance::effect_slot({0, 0, 8, 8}, {}, 0, false, 0, 1, {}),
                             Instance::backdrop_blur({0, 0, 8, 8}, {}, 1, 4, 1)};
  const auto image = frame.draw(slots, 8, 8);
  for (std::uint8_t byte : image.bytes) ASSERT_EQ(byte, 0);
}

TEST(ClipWords, HardClipEdgeCutsAndFadeRamps) {
  Frame frame;
  Instance r = rect_record(0, 0, 40, 10, kRed);
  r.clip = {10, 0, 30, 10};
  const auto hard = frame.draw(std::span(&r, 1), 40, 10);
  EXPECT_EQ(hard.at(5, 5).a, 0);
  EXPECT_EQ(hard.at(20, 5).a, 255);
  // A 10-pixel fade on the left edge, starting at the clip edge.
  r.fade = pack_clip_fade(10, 0, 0, 0, r.clip, r.clip);
  const auto faded = frame.draw(std::span(&r, 1), 40, 10);
  const float x = (15.5f - 10) / 10;
  // The ramp is a smoothstep: at x = 0.55 it gives 0.55^2 x 1.9 = 0.575, about 147. Pixel 25 is
  // past the fade's end at 20.
  EXPECT_NEAR(faded.at(15, 5).a, std::lround(255 * x * x * (3 - 2 * x)), 1);
  EXPECT_EQ(faded.at(25, 5).a, 255);
}

TEST(ClipWords, RoundedClipCutsItsCorners) {
  Frame frame;
  Instance r = rect_record(0, 0, 40, 40, kRed);
  r.clip = {0, 0, 40, 40};
  r.fade.w = pack_clip_radii(r.clip, 16, 16, 16, 16);
  const auto image = frame.draw(std::span(&r, 1), 40, 40);
  // The corner circle is centred at (16, 16). The centre (1.5, 1.5) is 20.5 away from it, more
  // than the radius 16, while pixel (20, 1) lies on the straight part of the edge.
  EXPECT_EQ(image.at(1, 1).a, 0);
  EXPECT_EQ(image.at(20, 20).a, 255);
  EXPECT_EQ(image.at(20, 1).a, 255);
}

}  // namespace
}  // namespace oskel
