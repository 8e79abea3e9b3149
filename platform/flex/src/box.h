#pragma once
// A node's box model resolved against its containing block: the numbers every
// algorithm needs before it looks at children.

#include <algorithm>
#include <optional>
#include <span>

#include "flex/layout.h"

namespace kiv::flex {

struct Box {
  Rect<float> padding;
  Rect<float> border;
  Rect<float> margin;  // auto margins are 0 here; see margin_auto
  Rect<bool> margin_auto;
  // Border-box sizes from the size, min and max styles (nothing for auto).
  OptSize size;
  OptSize min_size;
  OptSize max_size;
  std::optional<float> aspect_ratio;

  float pb_horizontal() const { return padding.left + padding.right + border.left + border.right; }
  float pb_vertical() const { return padding.top + padding.bottom + border.top + border.bottom; }
  Size<float> pb() const { return {pb_horizontal(), pb_vertical()}; }
  float margin_horizontal() const { return margin.left + margin.right; }
  float margin_vertical() const { return margin.top + margin.bottom; }
};

inline float nonneg(float v) {
  return v > 0 ? v : 0.0f;
}

inline std::optional<float> ratio_or_none(std::optional<float> r) {
  if (r && std::isfinite(*r) && *r > 0) return r;
  return std::nullopt;
}

inline OptSize apply_aspect_ratio(OptSize s, std::optional<float> ratio) {
  if (!ratio) return s;
  if (s.width && !s.height)
    s.height = *s.width / *ratio;
  else if (s.height && !s.width)
    s.width = *s.height * *ratio;
  return s;
}

// A length against a base, 0 when it does not resolve (auto, fr, a
// percentage of nothing). Points come first: nearly every length is one.
inline float resolve_or_zero_fast(Length l, std::optional<float> base) {
  if (l.unit == Unit::points) return l.value;
  if (l.unit == Unit::percent && base) return percent_of(l.value, *base);
  return 0.0f;
}

// A size style as a border-box size, or nothing for auto (and for a NaN).
inline std::optional<float> resolve_dimension(Length l, std::optional<float> base, float extra) {
  float v;
  if (l.unit == Unit::points)
    v = l.value;
  else if (l.unit == Unit::percent && base)
    v = percent_of(l.value, *base);
  else
    return std::nullopt;
  if (std::isnan(v)) return std::nullopt;
  return nonneg(v) + extra;
}

inline Box resolve_box(const Style& style, OptSize parent_size) {
  Box b;
  // Padding, border and margin percentages all resolve against the
  // containing block's width. nonneg also turns a NaN into 0.
  const auto pw = parent_size.width;
  b.padding = {nonneg(resolve_or_zero_fast(style.padding.left, pw)),
               nonneg(resolve_or_zero_fast(style.padding.right, pw)),
               nonneg(resolve_or_zero_fast(style.padding.top, pw)),
               nonneg(resolve_or_zero_fast(style.padding.bottom, pw))};
  b.border = {nonneg(resolve_or_zero_fast(style.border.left, pw)),
              nonneg(resolve_or_zero_fast(style.border.right, pw)),
              nonneg(resolve_or_zero_fast(style.border.top, pw)),
              nonneg(resolve_or_zero_fast(style.border.bottom, pw))};
  b.margin = {sanitize(resolve_or_zero_fast(style.margin.left, pw)),
              sanitize(resolve_or_zero_fast(style.margin.right, pw)),
              sanitize(resolve_or_zero_fast(style.margin.top, pw)),
              sanitize(resolve_or_zero_fast(style.margin.bottom, pw))};
  b.margin_auto = {style.margin.left.is_auto(), style.margin.right.is_auto(),
                   style.margin.top.is_auto(), style.margin.bottom.is_auto()};
  if (style.aspect_ratio) b.aspect_ratio = ratio_or_none(style.aspect_ratio);

  const bool content_box = style.box_sizing == BoxSizing::content_box;
  const float extra_w = content_box ? b.pb_horizontal() : 0.0f;
  const float extra_h = content_box ? b.pb_vertical() : 0.0f;
  b.size = {resolve_dimension(style.size.width, parent_size.width, extra_w),
            resolve_dimension(style.size.height, parent_size.height, extra_h)};
  b.min_size = {resolve_dimension(style.min_size.width, parent_size.width, extra_w),
                resolve_dimension(style.min_size.height, parent_size.height, extra_h)};
  b.max_size = {resolve_dimension(style.max_size.width, parent_size.width, extra_w),
                resolve_dimension(style.max_size.height, parent_size.height, extra_h)};
  return b;
}

// The engine's own shortcut beside a request, no part of it (trees and caches
// never see it): the node's box as its parent already resolved it against the
// same containing block, and the node's style as the parent read it, each
// valid for the duration of the call and absent when the parent has none.
struct Resolved {
  const Box* box = nullptr;
  const Style* style = nullptr;
};

// The entry points of layout.h, taking the parent's shortcut along.
LayoutOutput compute_child_layout(LayoutTree& tree, NodeId node, const LayoutInput& input,
                                  Resolved resolved);
LayoutOutput compute_node_layout(LayoutTree& tree, NodeId node, const LayoutInput& input,
                                 Resolved resolved);
LayoutOutput compute_flexbox_layout(LayoutTree& tree, NodeId node, const LayoutInput& input,
                                    Resolved resolved);
LayoutOutput compute_block_layout(LayoutTree& tree, NodeId node, const LayoutInput& input,
                                  Resolved resolved);
LayoutOutput compute_grid_layout(LayoutTree& tree, NodeId node, const LayoutInput& input,
                                 Resolved resolved);
LayoutOutput compute_leaf_layout(LayoutTree& tree, NodeId node, const LayoutInput& input,
                                 Resolved resolved);

// The size a node's own styles fix, with aspect ratio and min/max applied.
inline OptSize styled_size(const Box& b) {
  OptSize s = apply_aspect_ratio(b.size, b.aspect_ratio);
  s.width = clamp_opt(s.width, b.min_size.width, b.max_size.width);
  s.height = clamp_opt(s.height, b.min_size.height, b.max_size.height);
  return s;
}

inline float get(Size<float> s, bool row) {
  return row ? s.width : s.height;
}
inline std::optional<float> get(OptSize s, bool row) {
  return row ? s.width : s.height;
}
inline AvailableSpace get(Size<AvailableSpace> s, bool row) {
  return row ? s.width : s.height;
}

template <class T>
inline Size<T> make_size(bool row, T main, T cross) {
  return row ? Size<T>{main, cross} : Size<T>{cross, main};
}

inline LayoutInput size_request(OptSize known, OptSize parent, Size<AvailableSpace> avail,
                                RequestedAxis axis) {
  LayoutInput in;
  in.run_mode = RunMode::compute_size;
  in.sizing_mode = SizingMode::inherent_size;
  in.axis = axis;
  in.known_dimensions = known;
  in.parent_size = parent;
  in.available_space = avail;
  return in;
}

inline LayoutInput layout_request(OptSize known, OptSize parent, Size<AvailableSpace> avail) {
  LayoutInput in;
  in.run_mode = RunMode::perform_layout;
  in.axis = RequestedAxis::both;
  in.known_dimensions = known;
  in.parent_size = parent;
  in.available_space = avail;
  return in;
}

inline Layout make_layout(const Box& b, float x, float y, Size<float> size) {
  return {b.padding.left + b.border.left,
          b.padding.top + b.border.top,
          b.padding.right + b.border.right,
          b.padding.bottom + b.border.bottom,
          x,
          y,
          size.width,
          size.height};
}

// What a container knows of one absolutely positioned child: the box that
// is its containing block (in the container's border-box coordinates; none
// means the container's padding box) and where the child goes on an axis
// whose insets are both auto (none lets the container's kind decide).
struct AbsoluteChild {
  NodeId node = 0;
  std::optional<Rect<float>> area;  // left, right, top, bottom edges
  std::optional<Point<float>> static_position;
  // Self-alignment in the area (grid): it places a box whose insets on an
  // axis are both auto, or both set around a box narrower than the room
  // they leave. Normal and stretch leave the box to its insets.
  std::optional<Alignment> justify, align;
};

// Lays out the absolutely positioned children of a container. With no
// `children` listed, every absolutely positioned child goes against the
// padding box. Returns the extent the children reach (for content size).
Size<float> layout_absolute_children(LayoutTree& tree, NodeId node, const Style& style,
                                     const Box& box, Size<float> container_size,
                                     std::span<const AbsoluteChild> children = {});

// The containing block size a child is told about. A child's percentages of
// the height are the only thing that reads the parent height once its own
// size is settled, so a child without any is told none: its requests (and
// cache keys) then stay the same when a sibling changes the parent's height.
inline bool reads_parent_height(const Style& child) {
  return child.size.height.unit == Unit::percent || child.min_size.height.unit == Unit::percent ||
         child.max_size.height.unit == Unit::percent || child.inset.top.unit == Unit::percent ||
         child.inset.bottom.unit == Unit::percent || child.flex_basis.unit == Unit::percent;
}

inline OptSize parent_for_child(const Style& child, OptSize inner) {
  return {inner.width, reads_parent_height(child) ? inner.height : std::nullopt};
}

// Lays out a child's box relative offsets (position: relative insets).
inline Point<float> relative_offset(const Style& s, OptSize parent) {
  if (s.position != Position::relative) return {0, 0};
  float x = 0, y = 0;
  if (auto l = resolve(s.inset.left, parent.width))
    x = *l;
  else if (auto r = resolve(s.inset.right, parent.width))
    x = -*r;
  if (auto t = resolve(s.inset.top, parent.height))
    y = *t;
  else if (auto bo = resolve(s.inset.bottom, parent.height))
    y = -*bo;
  return {sanitize(x), sanitize(y)};
}

}  // namespace kiv::flex
