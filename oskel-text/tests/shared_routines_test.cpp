// Span style equality, the span styles a layout is confirmed by, and the
// weighted-candidate filter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string_view>

#include "oskel-text/cached_layout.h"
#include "oskel-text/span_styles.h"
#include "oskel-text/weighted_candidate.h"

namespace oskel {
namespace {

StyleRun run(uint32_t start, uint32_t end, std::optional<float> weight = std::nullopt) {
  StyleRun r;
  r.start = start;
  r.end = end;
  r.weight = weight;
  return r;
}

SpanStyle path_style(std::vector<SpanPoint> points) {
  return SpanStyle{
      .start = 2.5, .size = 13, .weight = 400, .face = SpanDecorationPath{std::move(points)}};
}

TEST(SpanStyles, EqualListsMatchAndEveryFieldCounts) {
  const SpanStyle base{
      .start = 1.0, .size = 13, .weight = 400, .face = SpanDecorationBox{{1, 2, 3, 4}}};
  EXPECT_TRUE(span_styles_eq({}, {}));
  EXPECT_TRUE(span_styles_eq({base, base}, {base, base}));
  EXPECT_FALSE(span_styles_eq({base}, {base, base}));

  struct Case {
    const char* what;
    SpanStyle other;
  };
  SpanStyle start = base, size = base, weight = base, box = base, kind = base;
  start.start = 1.0000000001;
  size.size = 14;
  weight.weight = 500;
  box.face = SpanDecorationBox{{1, 2, 3, 5}};
  kind.face = SpanDecorationNone{};
  for (const Case& c : {Case{"start", start}, Case{"size", size}, Case{"weight", weight},
                        Case{"box value", box}, Case{"face kind", kind}}) {
    EXPECT_FALSE(span_styles_eq({base}, {c.other})) << c.what;
  }
}

TEST(SpanStyles, BytesAndPathsCompareInOrderLengthsFirst) {
  const SpanStyle bytes{.face = SpanRunFlags{1, 2}};
  SpanStyle swapped{.face = SpanRunFlags{2, 1}};
  EXPECT_TRUE(span_styles_eq({bytes}, {bytes}));
  EXPECT_FALSE(span_styles_eq({bytes}, {swapped}));

  const auto two = path_style({{0, 0}, {1, 1}});
  EXPECT_TRUE(span_styles_eq({two}, {path_style({{0, 0}, {1, 1}})}));
  EXPECT_FALSE(span_styles_eq({two}, {path_style({{0, 0}, {1, 1}, {2, 2}})}));
  EXPECT_FALSE(span_styles_eq({two}, {path_style({{1, 1}, {0, 0}})}));
}

TEST(SpanStyles, ANaNNeverMatchesItself) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  SpanStyle style{.size = nan};
  EXPECT_FALSE(span_styles_eq({style}, {style}));
  const auto path = path_style({{nan, 0}});
  EXPECT_FALSE(span_styles_eq({path}, {path}));
  // Zero equals negative zero numerically.
  EXPECT_TRUE(span_styles_eq({SpanStyle{.weight = 0.0f}}, {SpanStyle{.weight = -0.0f}}));
}

TEST(SpanStyles, ATextsStretchesComeInOrderAndEndAtItsLength) {
  const TextStyle style;  // 13 points, weight 400
  std::vector<StyleRun> runs{run(2, 4, 700), run(4, 6)};
  runs[0].monospace = true;
  runs[1].size = 20;
  runs[1].italic = true;
  std::vector<SpanStyle> out;
  layout_span_styles(10, runs, style, out);
  const std::vector<SpanStyle> expected{
      {.start = 0, .size = 13, .weight = 400},
      {.start = 2, .size = 13, .weight = 700, .face = SpanRunFlags{.monospace = 1}},
      {.start = 4, .size = 20, .weight = 400, .face = SpanRunFlags{.italic = 1}},
      {.start = 6, .size = 13, .weight = 400},
      {.start = 10},
  };
  EXPECT_TRUE(span_styles_eq(out, expected));

  // Overlapping runs describe what their normal form does.
  std::vector<StyleRun> overlapping{run(0, 6, 700), run(2, 4)};
  overlapping[1].italic = true;
  std::vector<SpanStyle> normal;
  layout_span_styles(6, normalize_style_runs(overlapping), style, normal);
  layout_span_styles(6, overlapping, style, out);
  EXPECT_TRUE(span_styles_eq(out, normal));
  EXPECT_EQ(out.size(), 4u);  // three stretches and the closing record
}

// Layouts asked for under a key computed earlier, as a text element's
// record carries one: the key is trusted only as far as the span styles go.
class SpanStyleReuse : public testing::Test {
 protected:
  void SetUp() override { ts = text_system_new({}, "Inter", "ui-monospace, DejaVu Sans Mono"); }

  TextLayout lay(const std::vector<StyleRun>& runs, std::optional<float> width = std::nullopt,
                 bool stale_key = true) {
    TextLayoutRequest r;
    if (stale_key) r.key = key;
    r.text = kText;
    r.runs = &runs;
    r.width = width;
    return cached_text_layout(*ts, r);
  }

  static constexpr std::string_view kText = "Shaped once, shown twice";
  const std::vector<StyleRun> bold{run(0, 6, 700)};
  const std::vector<StyleRun> regular{run(0, 6, 400)};
  const uint64_t key = text_layout_cache_key(kText, bold, TextStyle{}, 1);
  std::unique_ptr<TextSystem> ts;
};

TEST_F(SpanStyleReuse, AKeyFindsItsLayoutAgainButNotForOtherSpanStyles) {
  const TextLayout first = lay(bold);
  EXPECT_TRUE(lay(bold).same_as(first));
  // Colours are painted by run and not shaped: a recoloured run reuses.
  std::vector<StyleRun> recoloured = bold;
  recoloured[0].color = Color{1, 0, 0, 1};
  EXPECT_TRUE(lay(recoloured).same_as(first));
  EXPECT_EQ(ts->layout_builds, 1u);

  // The key still names the bold text; the regular one is shaped afresh.
  const TextLayout other = lay(regular);
  EXPECT_FALSE(other.same_as(first));
  EXPECT_EQ(ts->layout_builds, 2u);
  EXPECT_LT(other->width, first->width);
  EXPECT_FLOAT_EQ(other->width, lay(regular, std::nullopt, false)->width);
}

TEST_F(SpanStyleReuse, ANewWidthReBreaksShapedTextOnlyForTheSameSpanStyles) {
  lay(bold, 400);
  lay(bold, 60);
  EXPECT_EQ(ts->layout_rebreaks, 1u);
  EXPECT_EQ(ts->layout_builds, 1u);
  const TextLayout other = lay(regular, 30);
  EXPECT_EQ(ts->layout_rebreaks, 1u);
  EXPECT_EQ(ts->layout_builds, 2u);
  EXPECT_FLOAT_EQ(other->width, lay(regular, 30, false)->width);
}

TEST(WeightedCandidate, OnlyAWeightAboveOneHalfSurvives) {
  const auto kept = keep_if_weight_above_half({.weight = 0.5000001f, .value = 7, .text = "a"});
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->value, 7u);
  EXPECT_EQ(kept->text, "a");
  for (float weight : {0.5f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    EXPECT_FALSE(keep_if_weight_above_half({.weight = weight, .value = 1, .text = "b"})) << weight;
  }
}

}  // namespace
}  // namespace oskel
