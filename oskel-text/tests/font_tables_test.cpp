// Reading tracking tables and hidden axes from fixture fonts, and the table
// readers against damaged bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>

#include "oskel-text/font_collection.h"
#include "oskel-text/font_tables.h"

namespace oskel {
namespace {

std::vector<uint8_t> read_font(const std::string& name) {
  std::ifstream in(std::string(KIV_TEST_DATA) + "/fonts/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FontTables, TrackingCurveTakesTheZeroTrack) {
  auto curve = read_tracking_curve(read_font("tracked.ttf"), 0);
  ASSERT_TRUE(curve);
  EXPECT_EQ(curve->units_per_em, 1000);
  ASSERT_EQ(curve->points.size(), 2u);
  EXPECT_EQ(curve->points[0], (std::pair<float, float>{9, 20}));
  EXPECT_EQ(curve->points[1], (std::pair<float, float>{12, 8}));
  // Tracks -1 and +1 only: the +1 track.
  auto outer = read_tracking_curve(read_font("tracked-outer.ttf"), 0);
  ASSERT_TRUE(outer);
  EXPECT_EQ(outer->points[0].second, -10);
  // No STAT: no tracking.
  EXPECT_FALSE(read_tracking_curve(read_font("tracked-nostat.ttf"), 0));
  EXPECT_FALSE(read_tracking_curve(read_font("tracked.ttf"), 1));
}

TEST(FontTables, HiddenAxesFollowTheNamedInstances) {
  auto font = read_font("hidden-axes.ttf");
  struct Case {
    float weight;
    std::vector<HiddenAxisSetting> expected;
  } cases[] = {
      {550, {{font_tag("HIDD"), 6}}},
      {100, {{font_tag("HIDD"), 3}}},
      {1000, {{font_tag("HIDD"), 12}}},
      {400, {}},  // at the default: left out
      {std::nanf(""), {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hidden_axes_at_weight(font, 0, c.weight), c.expected) << c.weight;
  // Equal weights: the one closer to the defaults stays, the earlier on a tie.
  EXPECT_EQ(hidden_axes_at_weight(read_font("hidden-tie.ttf"), 0, 700),
            (std::vector<HiddenAxisSetting>{{font_tag("HIDD"), 8}}));
  EXPECT_TRUE(hidden_axes_at_weight(read_font("tracked.ttf"), 0, 700).empty());
}

TEST(FontTables, AnFvarTableCutShortOfItsInstancesSetsNoHiddenAxis) {
  std::vector<uint8_t> font = read_font("hidden-axes.ttf");
  ASSERT_FALSE(hidden_axes_at_weight(font, 0, 1000).empty());
  const auto u16 = [&](size_t at) { return uint32_t(font[at] << 8 | font[at + 1]); };
  const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  // The table directory's fvar record says the table ends one instance early.
  for (uint32_t i = 0; i < u16(4); ++i) {
    const size_t record = 12 + 16 * size_t{i};
    if (u32(record) != font_tag("fvar")) continue;
    const uint32_t fvar = u32(record + 8);
    const uint32_t length = u32(record + 12) - u16(fvar + 14);
    for (int b = 0; b < 4; ++b) font[record + 12 + b] = uint8_t(length >> (24 - 8 * b));
  }
  EXPECT_TRUE(hidden_axes_at_weight(font, 0, 1000).empty());
  EXPECT_TRUE(hidden_axes_at_weight(font, 0, 550).empty());
}

// A family's condensed face, filed under the family's own name as name
// tables often do, is not what a plain query gets while a normal one is
// there, whichever came first.
TEST(FontTables, AFamilyAnswersWithItsNormalWidthBeforeACondensedFace) {
  std::vector<uint8_t> condensed = read_font("hint.ttf");
  ASSERT_GE(condensed.size(), 304u);
  // usWidthClass, six bytes into the OS/2 table (at 296 in this file).
  ASSERT_EQ(std::string(condensed.begin() + 12, condensed.begin() + 16), "OS/2");
  condensed[296 + 6] = 0;
  condensed[296 + 7] = 3;
  FontCollection fc;
  const std::vector<uint32_t> families =
      fc.register_blob(std::make_shared<FontBlob>(std::move(condensed), 1));
  ASSERT_EQ(families.size(), 1u);
  EXPECT_EQ(fc.match_in_family(families[0], false, 400)->face->width_class, 3);  // all it has
  (void)fc.register_blob(std::make_shared<FontBlob>(read_font("hint.ttf"), 2));
  const std::optional<FontMatch> match = fc.match_in_family(families[0], false, 400);
  ASSERT_TRUE(match);
  EXPECT_EQ(match->face->width_class, 5);
  EXPECT_EQ(match->face->blob()->id(), 2u);
}

TEST(FontTables, DamagedBytesNeverReadOutside) {
  // Random damage to real font files for a few seconds: every reader must
  // return (ASan watches the reads).
  std::vector<std::vector<uint8_t>> seeds{read_font("tracked.ttf"), read_font("hidden-axes.ttf")};
  std::mt19937 rng(12345);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  int rounds = 0;
  while (std::chrono::steady_clock::now() < until) {
    std::vector<uint8_t> bytes = seeds[rng() % seeds.size()];
    switch (rng() % 3) {
      case 0:
        bytes.resize(rng() % (bytes.size() + 1));
        break;
      case 1:
        for (int i = 0; i < 8; ++i) bytes[rng() % bytes.size()] = uint8_t(rng());
        break;
      default:
        bytes.resize(rng() % 64);
        for (auto& b : bytes) b = uint8_t(rng());
        if (bytes.size() >= 4 && rng() % 2)
          bytes[0] = 't', bytes[1] = 't', bytes[2] = 'c', bytes[3] = 'f';
    }
    uint32_t index = rng() % 3;
    (void)read_tracking_curve(bytes, index);
    (void)hidden_axes_at_weight(bytes, index, float(rng() % 1000));
    (void)read_units_per_em(bytes, index);
    if (rounds % 16 == 0) {
      FontCollection fc;
      (void)fc.register_blob(std::make_shared<FontBlob>(std::move(bytes), 1));
    }
    ++rounds;
  }
  EXPECT_GT(rounds, 100);
}

}  // namespace
}  // namespace oskel
