// A headless frame that repeats the last one drawn needs no drawing; any
// change that could show in its pixels makes it draw.

#include "oskel-tooling/repeated_frame.h"

#include <gtest/gtest.h>

#include <cmath>

namespace oskel {
namespace {

Instance card(float x) {
  return Instance::rounded_rect({x, 10, 100, 40}, {4, 4, 4, 4}, {0.2f, 0.3f, 0.4f, 1});
}

constexpr std::array<float, 4> kClear{0.1f, 0.1f, 0.1f, 1};

TEST(RepeatedFrame, NothingRepeatsBeforeTheFirstDrawnFrame) {
  const RepeatedFrame repeated;
  EXPECT_FALSE(repeated.repeats({}, {}, kClear));
  const std::vector<Instance> one{card(0)};
  EXPECT_FALSE(repeated.repeats({}, one, kClear));
}

TEST(RepeatedFrame, OnlyTheSameRecordsOverTheSameClearWithNoNewGlyphsRepeat) {
  RepeatedFrame repeated;
  const std::vector<Instance> drawn{card(0), card(120)};
  repeated.drawn(drawn, kClear);
  EXPECT_TRUE(repeated.repeats({}, drawn, kClear));

  const std::vector<Instance> moved{card(0), card(121)};
  const std::vector<Instance> fewer{card(0)};
  const std::vector<Instance> more{card(0), card(120), card(240)};
  EXPECT_FALSE(repeated.repeats({}, moved, kClear));
  EXPECT_FALSE(repeated.repeats({}, fewer, kClear));
  EXPECT_FALSE(repeated.repeats({}, more, kClear));
  EXPECT_FALSE(repeated.repeats({}, drawn, {0.1f, 0.1f, 0.1f, 0.5f}));

  // New rows in a glyph page draw; a page without any does not.
  std::optional<std::pair<std::uint32_t, std::uint32_t>> clean;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> rows{{0, 8}};
  const std::vector<GlyphPageUpload> untouched{{{}, &clean}, {{}, nullptr}};
  const std::vector<GlyphPageUpload> grown{{{}, &clean}, {{}, &rows}};
  EXPECT_TRUE(repeated.repeats(untouched, drawn, kClear));
  EXPECT_FALSE(repeated.repeats(grown, drawn, kClear));

  // The last drawn frame is the one compared with.
  repeated.drawn(moved, kClear);
  EXPECT_TRUE(repeated.repeats({}, moved, kClear));
  EXPECT_FALSE(repeated.repeats({}, drawn, kClear));
}

TEST(RepeatedFrame, RecordsAreComparedByTheirBytes) {
  RepeatedFrame repeated;
  Instance odd = card(0);
  odd.params.w = std::nanf("");
  const std::vector<Instance> drawn{odd};
  repeated.drawn(drawn, kClear);
  EXPECT_TRUE(repeated.repeats({}, drawn, kClear));
  repeated.drawn({}, kClear);
  EXPECT_TRUE(repeated.repeats({}, {}, kClear));
}

TEST(RepeatedFrame, AnAtlasWithUnsentPixelsIsNoticed) {
  ImageAtlas atlas;
  EXPECT_FALSE(atlas_has_new_pixels(atlas));
  atlas.pages.resize(2);
  EXPECT_FALSE(atlas_has_new_pixels(atlas));
  atlas.pages[1].dirty = true;
  EXPECT_TRUE(atlas_has_new_pixels(atlas));
}

}  // namespace
}  // namespace oskel
