// Span style equality and the weighted-candidate filter.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "oskel-text/span_styles.h"
#include "oskel-text/weighted_candidate.h"

namespace oskel {
namespace {

SpanStyle path_style(std::vector<SpanPoint> points) {
  return SpanStyle{.position = 2.5,
                   .size = 13,
                   .weight = 400,
                   .decoration = SpanDecorationPath{std::move(points)}};
}

TEST(SpanStyles, EqualListsMatchAndEveryFieldCounts) {
  const SpanStyle base{
      .position = 1.0, .size = 13, .weight = 400, .decoration = SpanDecorationBox{{1, 2, 3, 4}}};
  EXPECT_TRUE(span_styles_eq({}, {}));
  EXPECT_TRUE(span_styles_eq({base, base}, {base, base}));
  EXPECT_FALSE(span_styles_eq({base}, {base, base}));

  struct Case {
    const char* what;
    SpanStyle other;
  };
  SpanStyle position = base, size = base, weight = base, box = base, kind = base;
  position.position = 1.0000000001;
  size.size = 14;
  weight.weight = 500;
  box.decoration = SpanDecorationBox{{1, 2, 3, 5}};
  kind.decoration = SpanDecorationNone{};
  for (const Case& c : {Case{"position", position}, Case{"size", size}, Case{"weight", weight},
                        Case{"box value", box}, Case{"decoration kind", kind}}) {
    EXPECT_FALSE(span_styles_eq({base}, {c.other})) << c.what;
  }
}

TEST(SpanStyles, BytesAndPathsCompareInOrderLengthsFirst) {
  const SpanStyle bytes{.decoration = SpanDecorationBytes{1, 2}};
  SpanStyle swapped{.decoration = SpanDecorationBytes{2, 1}};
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
