// Icons: the SVG reader's attribute and number rules, path data with arcs,
// fill and stroke combination, and the icon cache in the atlas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "coverage_png.h"
#include "oskel-text/icon.h"
#include "oskel-text/svg_path.h"
#include "oskel-text/text_system.h"
#include "oskel/icon_set.h"

namespace oskel {
namespace {

class IconTest : public testing::Test {
 protected:
  void SetUp() override { ts = text_system_new({}, "Inter", "Inter"); }
  uint8_t at(const std::vector<uint8_t>& c, uint32_t size, uint32_t x, uint32_t y) {
    return c[size_t(y) * size + x];
  }
  std::unique_ptr<TextSystem> ts;
};

TEST(SvgAttribute, NeedsWhiteSpaceBeforeAndEqualsQuoteAfter) {
  const std::vector<std::tuple<std::string_view, std::string_view, std::optional<std::string_view>>>
      cases{{R"(path d="M0 0")", "d", "M0 0"},
            {R"(path xd="1" d="2")", "d", "2"},
            {R"(path d = "1")", "d", std::nullopt},
            {R"(path stroke-width='3')", "stroke-width", std::nullopt},
            {R"(path stroke="none" stroke-width="2")", "stroke", "none"},
            {R"(path d="open)", "d", std::nullopt},
            {R"(path)", "d", std::nullopt}};
  for (const auto& [element, name, value] : cases)
    EXPECT_EQ(svg_attribute(element, name), value) << element;
}

TEST(SvgPath, NumbersAndSeparators) {
  SvgPathReader r{"-1.5e2, +3 .5e 7,,", 0};
  EXPECT_EQ(parse_svg_number(r), -150.0f);
  EXPECT_EQ(parse_svg_number(r), 3.0f);
  EXPECT_EQ(parse_svg_number(r), 0.5f);  // no digit after "e": not an exponent
  EXPECT_FALSE(parse_svg_number(r));     // "e" is no number
  // Beyond a float's range: too large is infinite, too small is zero.
  SvgPathReader far{"1e50 -1e50 1e-50 -1e-50 1e-400 1e400", 0};
  EXPECT_EQ(parse_svg_number(far), INFINITY);
  EXPECT_EQ(parse_svg_number(far), -INFINITY);
  EXPECT_EQ(parse_svg_number(far), 0.0f);
  const std::optional<float> negative_tiny = parse_svg_number(far);
  ASSERT_TRUE(negative_tiny);
  EXPECT_EQ(*negative_tiny, 0.0f);
  EXPECT_TRUE(std::signbit(*negative_tiny));
  EXPECT_EQ(parse_svg_number(far), 0.0f);
  EXPECT_EQ(parse_svg_number(far), INFINITY);
}

TEST(SvgPath, CommandsRepeatAndReadingStopsAtBadInput) {
  auto path = parse_svg_path("  m 1 2 3 4 h 5 V 10 z l 1 1 X 9 9");
  ASSERT_EQ(path.size(), 6u);
  EXPECT_EQ(path[1].verb, PathVerb::line);  // a pair after m is a line
  EXPECT_EQ(path[1].p[0], (PathPoint{4, 6}));
  EXPECT_EQ(path[2].p[0], (PathPoint{9, 6}));
  EXPECT_EQ(path[3].p[0], (PathPoint{9, 10}));
  EXPECT_EQ(path[5].p[0], (PathPoint{2, 3}));  // relative to the subpath start after z
  EXPECT_TRUE(parse_svg_path("L 1 1").empty());
  // Arcs: a zero radius is a line, reaching the current point draws nothing.
  path = parse_svg_path("M 0 0 A 0 5 0 0 1 4 0 A 5 5 0 0 1 4 0 A 2 2 0 1,0 8 0");
  ASSERT_GE(path.size(), 3u);
  EXPECT_EQ(path[1].verb, PathVerb::line);
  EXPECT_EQ(path[2].verb, PathVerb::cubic);
  EXPECT_EQ(path.back().end(), (PathPoint{8, 0}));
}

TEST_F(IconTest, OverlappingHalfFillsGive128Then192) {
  const Icon icon{"overlap",
                  R"(<rect x="0" y="0" width="16" height="24" fill-opacity="0.5"/>
                     <rect x="8" y="0" width="16" height="24" fill="red" fill-opacity="0.5"/>)",
                  24};
  const auto c = rasterize_icon(ts->glyph_scaler, icon, 24);
  EXPECT_EQ(at(c, 24, 2, 5), 128);
  EXPECT_EQ(at(c, 24, 12, 5), 192);
  EXPECT_EQ(at(c, 24, 20, 5), 128);
}

TEST(IconLayer, MergeIsTheUnionOfCoverages) {
  std::vector<uint8_t> coverage = {128, 255, 0, 40, 7};
  merge_icon_layer(coverage, {200, 200, 200, 200, 200}, 0);
  EXPECT_EQ(coverage, (std::vector<uint8_t>{128, 255, 0, 40, 7}));
  merge_icon_layer(coverage, {128, 255, 255}, 1);  // shorter layer: the rest stays
  EXPECT_EQ(coverage, (std::vector<uint8_t>{192, 255, 255, 40, 7}));
  merge_icon_layer(coverage, {0, 0, 0, 255, 100, 9}, -1);  // negative weights add nothing
  EXPECT_EQ(coverage, (std::vector<uint8_t>{192, 255, 255, 40, 7}));
}

// Every pair of coverages, sixteen at a time and in the tail, against the
// union rule: s = layer × opacity rounded half away from zero, then
// min(255, s + d − ⌊s·d / 255⌋).
TEST(IconLayer, TheWideMergeRoundsAsTheRuleForEveryPair) {
  std::vector<uint8_t> layer, start;
  for (int a = 0; a < 256; ++a)
    for (int d = 0; d < 256; ++d) {
      layer.push_back(uint8_t(a));
      start.push_back(uint8_t(d));
    }
  for (uint8_t tail : {255, 128, 3}) {  // not a whole number of groups
    layer.push_back(tail);
    start.push_back(128);
  }
  const float inf = std::numeric_limits<float>::infinity();
  const float opacities[] = {0,    1,  0.5f,  0.25f, 0.7f,          0.999f, 0.5f / 255, 1.5f / 255,
                             0.1f, -1, -0.0f, 2,     std::nanf(""), inf,    -inf,       1e30f};
  for (const float opacity : opacities) {
    std::vector<uint8_t> coverage = start;
    merge_icon_layer(coverage, layer, opacity);
    for (size_t i = 0; i < layer.size(); ++i) {
      const double v = std::round(double(float(layer[i]) * opacity));
      const double s = v > 0 ? std::min(v, 4294967295.0) : 0;
      const double d = start[i];
      const double want = std::min(255.0, s + d - std::floor(s * d / 255));
      ASSERT_EQ(coverage[i], want)
          << "opacity " << opacity << ", layer " << int(layer[i]) << ", coverage " << int(start[i]);
    }
  }
}

TEST_F(IconTest, LayerScalesFromTheTopLeftCorner) {
  std::vector<uint8_t> scratch(64, 99), coverage(64, 0);
  // The top-left 2 × 2 view-box square at scale 2 covers the top-left 4 × 4 pixels.
  draw_icon_layer(ts->glyph_scaler, scratch, "M0 0 H2 V2 H0 Z", 2, 8, coverage, FillRule::non_zero,
                  0.5f);
  EXPECT_EQ(at(coverage, 8, 0, 0), 128);
  EXPECT_EQ(at(coverage, 8, 3, 3), 128);
  EXPECT_EQ(at(coverage, 8, 4, 0), 0);
  EXPECT_EQ(at(coverage, 8, 0, 4), 0);
  EXPECT_EQ(at(scratch, 8, 7, 7), 0);  // the scratch was cleared first
  StrokeStyle line;
  line.width = 1;  // view-box units: 2 px at scale 2
  draw_icon_layer(ts->glyph_scaler, scratch, "M0 3 H4", 2, 8, coverage, line, 1);
  EXPECT_EQ(at(coverage, 8, 6, 5), 255);
  EXPECT_EQ(at(coverage, 8, 6, 7), 0);
}

TEST_F(IconTest, FillAndStrokeDefaults) {
  const Icon stroked{
      "stroked",
      R"(<rect x="4" y="4" width="16" height="16" fill="none" stroke="currentColor" stroke-width="2"/>)",
      24};
  const Icon filled{"filled", R"(<rect x="4" y="4" width="16" height="16"/>)", 24};
  const auto s = rasterize_icon(ts->glyph_scaler, stroked, 24);
  const auto f = rasterize_icon(ts->glyph_scaler, filled, 24);
  EXPECT_EQ(at(s, 24, 12, 12), 0);
  EXPECT_EQ(at(s, 24, 4, 12), 255);  // the 2-unit stroke covers 3..5
  EXPECT_EQ(at(f, 24, 12, 12), 255);
  EXPECT_EQ(at(f, 24, 2, 12), 0);
  // A single-quoted width is not read: the default width 1 is used.
  const Icon quoted{"quoted",
                    R"(<line x1="2" y1="12" x2="22" y2="12" stroke="#000" stroke-width='6'/>)", 24};
  const Icon plain{"plain", R"(<line x1="2" y1="12" x2="22" y2="12" stroke="#000"/>)", 24};
  EXPECT_EQ(rasterize_icon(ts->glyph_scaler, quoted, 24),
            rasterize_icon(ts->glyph_scaler, plain, 24));
}

TEST_F(IconTest, RectCornerRadiusIsLimitedToHalfItsHeight) {
  const Icon pill{"pill", R"(<rect x="0" y="6" width="24" height="12" rx="100"/>)", 24};
  const auto c = rasterize_icon(ts->glyph_scaler, pill, 24);
  EXPECT_EQ(at(c, 24, 0, 6), 0);     // round end
  EXPECT_EQ(at(c, 24, 12, 6), 255);  // straight top edge
  EXPECT_GT(at(c, 24, 0, 11), 200);  // the end reaches the left edge at mid-height
}

TEST_F(IconTest, CacheEntriesPerSizeAndGroupsDrawNothing) {
  const Icon dot{"dot", R"(<circle cx="12" cy="12" r="8"/>)", 24};
  const Icon group{"group", R"(<g fill="none"></g>)", 24};
  auto small = icon_atlas_entry(*ts, dot, 16, 41);
  auto large = icon_atlas_entry(*ts, dot, 24, 42);
  ASSERT_TRUE(small && large);
  EXPECT_EQ(small->word, 41u);
  EXPECT_EQ(large->width, 24);
  EXPECT_EQ(ts->glyph_atlas.allocations, 2u);
  EXPECT_EQ(small->texel_x, 2);  // allocation at (1, 1), inside its empty border
  EXPECT_EQ(ts->glyph_atlas.main.pixels[1 * kAtlasSide + 1], 0);
  EXPECT_TRUE(icon_atlas_entry(*ts, dot, 16, 0));
  EXPECT_EQ(ts->glyph_atlas.allocations, 2u);

  EXPECT_FALSE(icon_atlas_entry(*ts, group, 16, 0));
  EXPECT_FALSE(ts->glyph_atlas.icon_map.at({&group, 16}).present);
  EXPECT_FALSE(icon_atlas_entry(*ts, dot, 0, 0));
  EXPECT_FALSE(icon_atlas_entry(*ts, dot, 2045, 0));
  EXPECT_FALSE(ts->glyph_atlas.icon_map.contains({&dot, 2045}));

  atlas_reset_page(ts->glyph_atlas, 0);
  EXPECT_TRUE(icon_atlas_entry(*ts, dot, 16, 0));
  EXPECT_EQ(ts->glyph_atlas.allocations, 3u);
}

TEST_F(IconTest, LargestIconFillsAWholePage) {
  const Icon square{"square", R"(<rect x="0" y="0" width="24" height="24"/>)", 24};
  auto entry = icon_atlas_entry(*ts, square, 2044, 0);
  ASSERT_TRUE(entry);
  const IconCacheEntry& cached = ts->glyph_atlas.icon_map.at({&square, 2044});
  EXPECT_EQ(cached.w, 2046u);
  EXPECT_EQ(cached.h, 2046u);
}

TEST_F(IconTest, InsertReturnsThePreviousEntry) {
  std::unordered_map<IconKey, IconCacheEntry, IconKeyHash> cache;
  const Icon icon{"i", "", 24};
  EXPECT_FALSE(icon_cache_insert(cache, &icon, 16, {true, 1, 1, 18, 18, 0}));
  auto previous = icon_cache_insert(cache, &icon, 16, {});
  ASSERT_TRUE(previous);
  EXPECT_TRUE(previous->present);
  EXPECT_FALSE(cache.at({&icon, 16}).present);
}

// Strokes with caps and joins, arcs, curves and an even-odd fill.
TEST_F(IconTest, IconsMatchTheGolden) {
  const Icon icons[] = {
      {"gear", find_icon("lucide-settings")->markup, 24},
      {"check",
       R"(<polyline points="1 1"/><path d="M4 12 L9 17 L20 6" fill="none" stroke="#fff" stroke-width="3" stroke-linecap="square" stroke-linejoin="miter"/>)",
       24},
      {"ring",
       R"(<path fill-rule="evenodd" d="M12 2a10 10 0 1 0 0.001 0zM12 7a5 5 0 1 0 0.001 0z"/>)", 24},
      {"shapes",
       R"(<ellipse cx="7" cy="7" rx="6" ry="3" opacity="0.6"/><rect x="12" y="12" width="10" height="10" rx="3" fill="none" stroke="black" stroke-linejoin="bevel"/><path d="M2 22 Q 6 14 10 22 T 18 22" fill="none" stroke="x" stroke-width="1.5"/>)",
       24},
  };
  test::GreyImage sheet{4 * 40, 40, std::vector<uint8_t>(4 * 40 * 40, 0)};
  for (int i = 0; i < 4; ++i) {
    const auto c = rasterize_icon(ts->glyph_scaler, icons[i], 32);
    for (uint32_t y = 0; y < 32; ++y)
      for (uint32_t x = 0; x < 32; ++x)
        sheet.bytes[(y + 4) * sheet.width + i * 40 + 4 + x] = c[y * 32 + x];
  }
  EXPECT_LE(test::golden_difference("icons-32px.png", sheet), 2);
}

// The built-in set: every icon draws at small sizes and keeps clear of the
// square's edge, so centred icons never look cut. The sheet is written next to
// the build for people to look at.
TEST_F(IconTest, BuiltinIconsDrawInsideTheirSquare) {
  const auto icons = builtin_icons();
  constexpr uint32_t kCell = 28, kSize = 24;
  test::GreyImage sheet{uint32_t(icons.size()) * kCell, kCell,
                        std::vector<uint8_t>(icons.size() * kCell * kCell, 0)};
  for (size_t i = 0; i < icons.size(); ++i) {
    const Icon& icon = icons[i];
    const auto c = rasterize_icon(ts->glyph_scaler, icon, kSize);
    uint32_t covered = 0, edge = 0;
    for (uint32_t y = 0; y < kSize; ++y)
      for (uint32_t x = 0; x < kSize; ++x) {
        const uint8_t v = at(c, kSize, x, y);
        covered += v > 128;
        if (x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1)
          edge = std::max<uint32_t>(edge, v);
        sheet.bytes[(y + 2) * sheet.width + i * kCell + 2 + x] = v;
      }
    EXPECT_GT(covered, 12u) << icon.name;
    EXPECT_LT(edge, 100u) << icon.name;
    EXPECT_TRUE(icon_atlas_entry(*ts, icon, 12, 0)) << icon.name;
  }
  test::write_grey_png(std::string(KIV_BUILD_DIR) + "/builtin-icons-24px.png", sheet);
}

}  // namespace
}  // namespace oskel
