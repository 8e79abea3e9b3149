// Font queries of a text system over fixture fonts: hidden axes and tracking
// curves, cached per (family, italic, weight), and the letter spacing a
// tracked font gives its layouts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "oskel-text/cached_layout.h"
#include "oskel-text/font_tables.h"
#include "oskel-text/layout_build.h"
#include "oskel-text/sfnt.h"

namespace oskel {
namespace {

std::vector<uint8_t> read_font(const std::string& name) {
  std::ifstream in(std::string(KIV_TEST_DATA) + "/fonts/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FontQuery, HiddenAxesAreReadOncePerKey) {
  std::vector<uint8_t> font = read_font("hidden-axes.ttf");
  auto ts = text_system_new({font}, "Hidden Axis Fixture", "Hidden Axis Fixture");
  auto axes = hidden_axes_for(*ts, {}, 0, 550);
  ASSERT_EQ(axes->size(), 1u);
  EXPECT_EQ((*axes)[0].tag, font_tag("HIDD"));
  EXPECT_FLOAT_EQ((*axes)[0].value, 6);
  EXPECT_EQ(axes.get(), hidden_axes_for(*ts, {}, 0, 550).get());
  EXPECT_NE(axes.get(), hidden_axes_for(*ts, {}, 0, 550.00006f).get());
  // The builder hands the axes to the engine: the run's coordinates move.
  TextStyle style;
  style.weight = 550;
  TextLayoutRequest r;
  r.text = "abc";
  r.style = style;
  TextLayout l = cached_text_layout(*ts, r);
  ASSERT_FALSE(l->runs.empty());
  EXPECT_FALSE(l->runs[0].coords.empty());
}

// A layout is given the text system's own lists, one per font asked for,
// and a run whose weight moves the hidden axis gets its own coordinates.
TEST(FontQuery, LayoutsShareTheCachedHiddenAxes) {
  std::vector<uint8_t> font = read_font("hidden-axes.ttf");
  auto ts = text_system_new({font}, "Hidden Axis Fixture", "Hidden Axis Fixture");
  TextStyle style;
  style.weight = 550;
  StyleRun bold;
  bold.start = 3;
  bold.end = 6;
  bold.weight = 700;
  StyleRun same;
  same.start = 0;
  same.end = 1;
  const std::vector<StyleRun> runs{same, bold};
  const RunSpacing spacing = run_spacing_and_axes(*ts, style, runs, 1, std::nullopt, true);
  EXPECT_EQ(spacing.hidden_axes, hidden_axes_for(*ts, {}, 0, 550));
  ASSERT_EQ(spacing.run_hidden_axes.size(), 2u);
  EXPECT_EQ(spacing.run_hidden_axes[0], spacing.hidden_axes);
  EXPECT_EQ(spacing.run_hidden_axes[1], hidden_axes_for(*ts, {}, 0, 700));
  ASSERT_EQ(spacing.run_hidden_axes[1]->size(), 1u);
  EXPECT_FLOAT_EQ((*spacing.run_hidden_axes[1])[0].value, 12);

  TextLayoutRequest r;
  r.text = "abcabc";  // the fixture draws only these letters
  r.style = style;
  r.runs = &runs;
  TextLayout l = cached_text_layout(*ts, r);
  const auto fvar = read_fvar(font, 0);
  ASSERT_TRUE(fvar);
  size_t hidden = 0;
  while (hidden < fvar->axes.size() && !fvar->axes[hidden].hidden) ++hidden;
  ASSERT_LT(hidden, fvar->axes.size());
  std::vector<int16_t> base, heavy;
  for (const GlyphRun& run : l->runs) (run.text_start >= 3 ? heavy : base) = run.coords;
  ASSERT_GT(base.size(), hidden);
  ASSERT_GT(heavy.size(), hidden);
  EXPECT_GT(base[hidden], 0);              // 6
  EXPECT_GT(heavy[hidden], base[hidden]);  // 12
}

TEST(FontQuery, TrackedFontSpacesItsLetters) {
  std::vector<uint8_t> font = read_font("tracked.ttf");
  auto ts = text_system_new({font}, "Tracked Fixture", "Tracked Fixture");
  auto curve = tracking_curve_for(*ts, {}, 0, 400);
  ASSERT_TRUE(curve);
  EXPECT_EQ((*curve)->points.size(), 2u);
  // Another weight resolves to the same file: its curve is the one parsed
  // before, kept once per file and index.
  auto bold = tracking_curve_for(*ts, {}, 0, 700);
  ASSERT_TRUE(bold);
  EXPECT_EQ(bold->get(), curve->get());
  EXPECT_EQ(ts->tracking_curves.size(), 1u);

  auto advance_of = [&](float size, float scale, const char* features) {
    TextStyle style;
    style.font_size = size;
    style.feature_text = features;
    TextLayoutRequest r;
    r.text = "a";
    r.style = style;
    r.scale = scale;
    TextLayout l = cached_text_layout(*ts, r);
    return l->runs.at(0).clusters.at(0).advance;
  };
  // 600 units at 21 px, plus 0.063 points of spacing at scale 2.
  EXPECT_NEAR(advance_of(10.5f, 2, ""), 600 * 21 / 1000.0f + 0.063f * 2, 1e-3);
  // At 12 px the curve's own value is wanted: no spacing.
  EXPECT_NEAR(advance_of(12, 1, ""), 600 * 12 / 1000.0f, 1e-4);
  // Tracking switched off: −0.096 at 12 points.
  EXPECT_NEAR(advance_of(12, 1, "\"trak\" 0"), 600 * 12 / 1000.0f - 0.096f, 1e-4);
}

TEST(FontQuery, TabStopsWidenByWholeSpaces) {
  // The fixture's space is 250 units: 8 px at 32 px.
  std::vector<uint8_t> font = read_font("tracked.ttf");
  auto ts = text_system_new({font}, "Tracked Fixture", "Tracked Fixture");
  TextStyle mono;
  mono.family.kind = FamilyKind::Monospace;
  mono.font_size = 32;
  auto stops = find_tab_stops("a\tb", mono, {});
  ASSERT_EQ(stops, (std::vector<TabStop>{{1, 3}}));
  EXPECT_EQ(tab_spacing(*ts, stops, mono, {}, 1), (std::vector<SpacingRange>{{1, 2, 16.0f}}));
  stops = find_tab_stops("\t\tx", mono, {});
  EXPECT_EQ(tab_spacing(*ts, stops, mono, {}, 1), (std::vector<SpacingRange>{{0, 2, 24.0f}}));
  TextLayoutRequest r;
  r.text = "a\tb";
  r.style = mono;
  TextLayout l = cached_text_layout(*ts, r);
  float b_start = 0;
  for (const GlyphRun& run : l->runs)
    for (const Cluster& c : run.clusters)
      if (c.start < 2) b_start += c.advance;
  EXPECT_FLOAT_EQ(b_start, 19.2f + 24.0f);  // 'a' is 600 units, the tab a space and 16 px
}

// With the fixture's box glyphs at 10 px: letters 6 px, space 2.5 px, pill
// boxes 5 px at each end.
TEST(FontQuery, PillsAreKeptWholeByBreakingAgain) {
  std::vector<uint8_t> font = read_font("tracked.ttf");
  auto ts = text_system_new({font}, "Tracked Fixture", "Tracked Fixture");
  auto lines_of = [&](std::string_view text, uint32_t start, uint32_t end, float width,
                      uint8_t mode) {
    std::vector<PillSpan> pills(1);
    pills[0].start = start;
    pills[0].end = end;
    TextLayoutRequest r;
    r.text = text;
    r.style.font_size = 10;
    r.pills = &pills;
    r.width = width;
    r.layout_mode = mode;
    TextLayout l = cached_text_layout(*ts, r);
    std::vector<std::string> out;
    for (const Line& line : l->lines)
      out.emplace_back(text.substr(line.text_start, line.text_end - line.text_start));
    return out;
  };
  // Split after "aaaa ": the line narrows to the pill's start and the whole
  // pill moves down.
  EXPECT_EQ(lines_of("ab aaaa bbbb", 3, 12, 65, 0), (std::vector<std::string>{"ab ", "aaaa bbbb"}));
  // Only the closing box wrapped (an emergency break): the line widens.
  EXPECT_EQ(lines_of("aaaa bb", 0, 4, 30, 1), (std::vector<std::string>{"aaaa ", "bb"}));
  // A pill that fits causes nothing.
  EXPECT_EQ(lines_of("ab aaaa bbbb", 3, 7, 100, 0), (std::vector<std::string>{"ab aaaa bbbb"}));
}

TEST(FontQuery, StaticInterHasNoHiddenAxesOrTracking) {
  auto ts = text_system_new({}, "Inter", "Inter");
  EXPECT_TRUE(hidden_axes_for(*ts, {}, 0, 400)->empty());
  EXPECT_FALSE(tracking_curve_for(*ts, {}, 0, 400));
  EXPECT_TRUE(query_font(*ts, {}, 0, 500).has_value());
  // A name the collection lacks falls through to the default list.
  EXPECT_TRUE(query_font(*ts, {FamilyKind::Named, "Nowhere"}, 0, 500).has_value());
}

}  // namespace
}  // namespace oskel
