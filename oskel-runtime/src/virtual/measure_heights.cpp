#include "virtual/measure_heights.h"

#include <limits>

namespace oskel {
namespace {

namespace fx = kiv::flex;

constexpr float kUnknown = std::numeric_limits<float>::infinity();

float points_or(const fx::Length& length, float fallback) {
  return length.unit == fx::Unit::points ? length.value : fallback;
}

bool in_points(const fx::Length& length) {
  return length.unit == fx::Unit::points && length.value == length.value;
}

bool single_line_column(const ExpandedStyle& s) {
  return s.display == fx::Display::flex &&
         (s.flex_direction == fx::FlexDirection::column ||
          s.flex_direction == fx::FlexDirection::column_reverse) &&
         s.flex_wrap == fx::FlexWrap::no_wrap;
}

bool in_flow(const ExpandedStyle& s) {
  return s.display != fx::Display::none && s.position != fx::Position::absolute;
}

// What a child of a flow column takes whatever room is left: a growing
// child its minimum, any other its height bounded like its own resolution.
float fixed_height(const ExpandedStyle& s) {
  if (!in_flow(s)) return 0;
  const float minimum = in_points(s.min_size.height) ? s.min_size.height.value : 0.0f;
  if (s.flex_grow > 0) return minimum;
  float height = in_points(s.size.height) ? s.size.height.value : 0.0f;
  if (in_points(s.max_size.height) && s.max_size.height.value < height)
    height = s.max_size.height.value;
  return height < minimum ? minimum : height;
}

float at_least_zero(float height) {
  return height < 0 ? 0.0f : height;
}

}  // namespace

float resolved_height(const LayoutStyle& style, float given) {
  ExpandedStyle scratch;
  const ExpandedStyle& s = layout_style_read(style, scratch);
  float h = in_points(s.size.height) ? s.size.height.value : given;
  if (in_points(s.max_size.height) && s.max_size.height.value < h) h = s.max_size.height.value;
  if (in_points(s.min_size.height) && h < s.min_size.height.value) h = s.min_size.height.value;
  return h;
}

ChildHeights::ChildHeights(const LayoutStyle& style, float height, bool scroll_viewport,
                           std::span<const Element> children)
    : height_(height), scroll_viewport_(scroll_viewport) {
  if (scroll_viewport_) return;
  ExpandedStyle scratch;
  const ExpandedStyle& s = layout_style_read(style, scratch);
  content_ = height_ - points_or(s.padding.top, 0) - points_or(s.padding.bottom, 0);
  available_ = content_;
  flow_ = single_line_column(s) && children.size() > 1;
  if (!flow_) return;
  size_t in_line = 0;
  ExpandedStyle child_scratch;
  for (const Element& child : children) {
    const ExpandedStyle& c = layout_style_read(child.style, child_scratch);
    if (in_flow(c)) ++in_line;
    fixed_sum_ += fixed_height(c);
  }
  if (in_line > 0) available_ -= static_cast<float>(in_line - 1) * points_or(s.gap.height, 0);
}

float ChildHeights::of(const Element& child) const {
  if (scroll_viewport_) return kUnknown;
  ExpandedStyle scratch;
  const ExpandedStyle& c = layout_style_read(child.style, scratch);
  if (c.position == fx::Position::absolute) {
    if (!in_points(c.inset.top) || !in_points(c.inset.bottom)) return kUnknown;
    return at_least_zero(height_ - c.inset.top.value - c.inset.bottom.value);
  }
  if (flow_ && in_flow(c)) return at_least_zero(available_ - (fixed_sum_ - fixed_height(c)));
  return at_least_zero(available_);
}

}  // namespace oskel
