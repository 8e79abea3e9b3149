// A text flight's look per frame: position, snapping, the two alphas and
// when it ends.

#include "motion/text_flight.h"
#include "motion/text_flights.h"

#include <gtest/gtest.h>

#include <cmath>

namespace oskel {
namespace {

const std::array<float, 4> kSource{10, 10, 100, 20};

TEST(TextFlight, ReducedMotionIsAPureCrossFadeOfAHundredAndFiftyMilliseconds) {
  FlightProgress progress;
  progress.fade_start = 2.0;
  const std::array<float, 4> target{200, 300, 80, 20};
  const TextFlightLook half = text_flight_look(progress, kSource, target, true, 2.075, 2);
  EXPECT_EQ(half.rect, target);  // no travel at all
  EXPECT_FLOAT_EQ(half.outgoing, 0.5f);
  EXPECT_FLOAT_EQ(half.incoming, 0.5f);
  EXPECT_FALSE(half.finished);
  const TextFlightLook end = text_flight_look(progress, kSource, target, true, 2.15, 2);
  EXPECT_TRUE(end.finished);
  EXPECT_FLOAT_EQ(end.outgoing, 0.0f);
  EXPECT_FLOAT_EQ(end.incoming, 1.0f);
}

TEST(TextFlight, HandsOverEarlierWhenTheTextChangesHeight) {
  FlightProgress progress;  // a settled curve: progress is its base, ended at once
  progress.base = 0.25f;
  struct Case {
    float target_height, outgoing, incoming;
  };
  for (const Case c : {Case{30, 0.0f, 0.5f}, Case{22, 0.375f, 0.5f}}) {
    const std::array<float, 4> target{110, 50, 100, c.target_height};
    const TextFlightLook look = text_flight_look(progress, kSource, target, false, 1.0, 2);
    EXPECT_FLOAT_EQ(look.outgoing, c.outgoing) << c.target_height;
    EXPECT_FLOAT_EQ(look.incoming, c.incoming) << c.target_height;
    EXPECT_TRUE(look.finished);
  }
  // A quarter of the way, edges on half points at scale 2: 35 + 0.25 × … .
  const std::array<float, 4> target{111, 50, 100, 20};
  const TextFlightLook look = text_flight_look(progress, kSource, target, false, 1.0, 2);
  EXPECT_EQ(look.rect, (std::array<float, 4>{35.5f, 20, 100, 20}));
}

// The cache trim of a frame keeps the atlas pages a flying text samples.
TEST(TextFlight, TheFlightsGlyphPagesAreKeptByTheTrim) {
  const auto glyph_on = [](float page) {
    Instance glyph = Instance::glyph({0, 0, 8, 8}, {1, 1, 1, 1}, 0, 0, 0);
    glyph.params.z = page;
    return glyph;
  };
  std::vector<TextFlight> flights(2);
  flights[0].source_glyphs = {glyph_on(0), glyph_on(3)};
  flights[1].source_glyphs = {glyph_on(40), glyph_on(-2), glyph_on(std::nanf("")),
                              Instance::rounded_rect({0, 0, 8, 8}, {}, {1, 1, 1, 1})};
  // 40 shares bit 31; a negative or NaN page counts as page 0; boxes sample
  // no page.
  EXPECT_EQ(text_flight_glyph_pages(flights), (1u << 0) | (1u << 3) | (1u << 31));
  EXPECT_EQ(text_flight_glyph_pages({}), 0u);
}

}  // namespace
}  // namespace oskel
