#pragma once
// Span style records and the equality by which a layout built for one list of
// them may be reused for another.

#include <cstdint>
#include <variant>
#include <vector>

namespace oskel {

struct SpanPoint {
  float x = 0, y = 0;
};

// What a span draws besides its glyphs: nothing, four values, two bytes, or a
// path of points.
struct SpanDecorationNone {};
struct SpanDecorationBox {
  float values[4] = {0, 0, 0, 0};
};
struct SpanDecorationBytes {
  uint8_t first = 0, second = 0;
};
struct SpanDecorationPath {
  std::vector<SpanPoint> points;
};
using SpanDecoration =
    std::variant<SpanDecorationNone, SpanDecorationBox, SpanDecorationBytes, SpanDecorationPath>;

struct SpanStyle {
  double position = 0;
  float size = 0;
  float weight = 0;
  SpanDecoration decoration = SpanDecorationNone{};
};

// True when both lists are equally long and equal record by record; floats
// compare numerically, so a NaN never matches.
bool span_styles_eq(const std::vector<SpanStyle>& a, const std::vector<SpanStyle>& b);

}  // namespace oskel
