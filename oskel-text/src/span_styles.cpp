#include "oskel-text/span_styles.h"

#include <algorithm>

namespace oskel {
namespace {

bool points_eq(const SpanPoint& a, const SpanPoint& b) {
  return a.x == b.x && a.y == b.y;
}

bool decorations_eq(const SpanDecoration& a, const SpanDecoration& b) {
  if (a.index() != b.index()) return false;
  if (const auto* box = std::get_if<SpanDecorationBox>(&a)) {
    return std::ranges::equal(box->values, std::get<SpanDecorationBox>(b).values);
  }
  if (const auto* bytes = std::get_if<SpanDecorationBytes>(&a)) {
    const auto& other = std::get<SpanDecorationBytes>(b);
    return bytes->first == other.first && bytes->second == other.second;
  }
  if (const auto* path = std::get_if<SpanDecorationPath>(&a)) {
    return std::ranges::equal(path->points, std::get<SpanDecorationPath>(b).points, points_eq);
  }
  return true;
}

bool span_style_eq(const SpanStyle& a, const SpanStyle& b) {
  return a.position == b.position && a.size == b.size && a.weight == b.weight &&
         decorations_eq(a.decoration, b.decoration);
}

}  // namespace

bool span_styles_eq(const std::vector<SpanStyle>& a, const std::vector<SpanStyle>& b) {
  return std::ranges::equal(a, b, span_style_eq);
}

}  // namespace oskel
