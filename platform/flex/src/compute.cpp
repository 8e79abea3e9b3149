// Entry points shared by every algorithm: the cached child request, the
// dispatch by display, leaves, display-none subtrees, the root and
// absolutely positioned children.

#include <algorithm>

#include "alignment.h"
#include "box.h"

namespace kiv::flex {

LayoutOutput compute_child_layout(LayoutTree& tree, NodeId node, const LayoutInput& input) {
  return compute_child_layout(tree, node, input, Resolved{});
}

LayoutOutput compute_child_layout(LayoutTree& tree, NodeId node, const LayoutInput& input,
                                  Resolved resolved) {
  if (auto hit = tree.cache_get(node, input)) return *hit;
  LayoutOutput out = compute_node_layout(tree, node, input, resolved);
  tree.cache_store(node, input, out);
  return out;
}

LayoutOutput compute_node_layout(LayoutTree& tree, NodeId node, const LayoutInput& input) {
  return compute_node_layout(tree, node, input, Resolved{});
}

LayoutOutput compute_node_layout(LayoutTree& tree, NodeId node, const LayoutInput& input,
                                 Resolved resolved) {
  const Display display = tree.display(node);
  if (display == Display::none || input.run_mode == RunMode::hidden_layout)
    return compute_hidden_layout(tree, node);
  // An empty grid still has tracks that give it a size.
  if (tree.child_count(node) == 0 && (display != Display::grid || tree.is_measured(node)))
    return compute_leaf_layout(tree, node, input, resolved);
  switch (display) {
    case Display::flex:
      return compute_flexbox_layout(tree, node, input, resolved);
    case Display::grid:
      return compute_grid_layout(tree, node, input, resolved);
    default:
      return compute_block_layout(tree, node, input, resolved);
  }
}

LayoutOutput compute_flexbox_layout(LayoutTree& tree, NodeId node, const LayoutInput& input) {
  return compute_flexbox_layout(tree, node, input, Resolved{});
}

LayoutOutput compute_block_layout(LayoutTree& tree, NodeId node, const LayoutInput& input) {
  return compute_block_layout(tree, node, input, Resolved{});
}

LayoutOutput compute_grid_layout(LayoutTree& tree, NodeId node, const LayoutInput& input) {
  return compute_grid_layout(tree, node, input, Resolved{});
}

LayoutOutput compute_leaf_layout(LayoutTree& tree, NodeId node, const LayoutInput& input) {
  return compute_leaf_layout(tree, node, input, Resolved{});
}

LayoutOutput compute_hidden_layout(LayoutTree& tree, NodeId node) {
  // Zero the whole subtree without asking any cache, and leave every cache empty
  // so that showing the subtree again computes it afresh.
  tree.cache_clear(node);
  const std::uint32_t n = tree.child_count(node);
  for (std::uint32_t i = 0; i < n; ++i) {
    const NodeId c = tree.child(node, i);
    tree.set_unrounded_layout(c, Layout{});
    compute_hidden_layout(tree, c);
  }
  return LayoutOutput{};
}

LayoutOutput compute_leaf_layout(LayoutTree& tree, NodeId node, const LayoutInput& input,
                                 Resolved resolved) {
  // Leaves are most of a tree and are asked several times each: take the
  // box the parent resolved instead of decoding the style again.
  std::optional<Box> own;
  if (!resolved.box) {
    Style scratch;
    own = resolve_box(tree.style(node, scratch), input.parent_size);
  }
  const Box& b = resolved.box ? *resolved.box : *own;
  const Size<float> pb = b.pb();

  OptSize known = input.known_dimensions;
  if (input.sizing_mode == SizingMode::inherent_size) {
    const OptSize styled = styled_size(b);
    if (!known.width) known.width = styled.width;
    if (!known.height) known.height = styled.height;
  }
  known = apply_aspect_ratio(known, b.aspect_ratio);

  if (input.run_mode == RunMode::compute_size && known.width && known.height)
    return LayoutOutput::from_size(
        {std::max(*known.width, pb.width), std::max(*known.height, pb.height)});

  Measured m{};
  const bool measured = tree.is_measured(node);
  if (measured) {
    OptSize known_content;
    if (known.width) known_content.width = nonneg(*known.width - pb.width);
    if (known.height) known_content.height = nonneg(*known.height - pb.height);
    // The content wraps within the leaf's own bounds: a max-width narrows
    // the space it is measured in (so its height follows the lines it will
    // really have), a min-width widens it.
    auto bounded = [](AvailableSpace space, std::optional<float> lo, std::optional<float> hi,
                      float pb) {
      if (lo) lo = nonneg(*lo - pb);
      if (hi) hi = nonneg(*hi - pb);
      if (space.is_definite()) return AvailableSpace::definite(clamp_opt(space.value, lo, hi));
      if (space.kind == AvailableSpace::Kind::max_content && hi)
        return AvailableSpace::definite(*hi);
      return space;
    };
    Size<AvailableSpace> avail{
        known_content.width
            ? AvailableSpace::definite(*known_content.width)
            : bounded(input.available_space.width.minus(b.margin_horizontal() + pb.width),
                      b.min_size.width, b.max_size.width, pb.width),
        known_content.height
            ? AvailableSpace::definite(*known_content.height)
            : bounded(input.available_space.height.minus(b.margin_vertical() + pb.height),
                      b.min_size.height, b.max_size.height, pb.height)};
    m = tree.measure(node, known_content, avail);
    m.size.width = nonneg(sanitize(m.size.width));
    m.size.height = nonneg(sanitize(m.size.height));
  }

  // The content's own size comes before the leaf's min and max.
  const bool inherent = input.sizing_mode == SizingMode::inherent_size;
  const OptSize min = inherent ? b.min_size : OptSize{};
  const OptSize max = inherent ? b.max_size : OptSize{};
  Size<float> size;
  size.width =
      known.width ? *known.width : clamp_opt(m.size.width + pb.width, min.width, max.width);
  if (!known.height && b.aspect_ratio && !known.width) {
    size.height = size.width / *b.aspect_ratio;
  } else {
    size.height =
        known.height ? *known.height : clamp_opt(m.size.height + pb.height, min.height, max.height);
  }
  size = {std::max(size.width, pb.width), std::max(size.height, pb.height)};

  LayoutOutput out = LayoutOutput::from_size(size);
  out.content_size = {m.size.width + pb.width, m.size.height + pb.height};
  if (m.first_baseline) out.first_baselines.y = *m.first_baseline + b.padding.top + b.border.top;
  // An empty leaf with no height lets margins collapse through it.
  if (!measured && size.height == 0) {
    const Display display = tree.display(node);
    out.margins_can_collapse_through =
        display != Display::flow_root && display != Display::flex && display != Display::grid;
  }
  return out;
}

void compute_root_layout(LayoutTree& tree, NodeId root, Size<AvailableSpace> available) {
  available.width.value = sanitize(available.width.value);
  available.height.value = sanitize(available.height.value);
  Style scratch;
  const Style& style = tree.style(root, scratch);
  const OptSize parent{available.width.as_optional(), available.height.as_optional()};
  const Box b = resolve_box(style, parent);
  if (style.display == Display::none) {
    compute_hidden_layout(tree, root);
    tree.set_unrounded_layout(root, Layout{});
    return;
  }
  OptSize known = styled_size(b);
  if (!known.width && available.width.is_definite() && !b.aspect_ratio) {
    known.width = clamp_opt(nonneg(available.width.value - b.margin_horizontal()), b.min_size.width,
                            b.max_size.width);
    known.width = std::max(*known.width, b.pb_horizontal());
  }
  known = apply_aspect_ratio(known, b.aspect_ratio);
  const LayoutOutput out =
      compute_child_layout(tree, root, layout_request(known, parent, available));
  tree.set_unrounded_layout(root, make_layout(b, b.margin.left, b.margin.top, out.size));
}

namespace {

// Where a flex container puts an absolutely positioned child along one axis
// when both its insets there are auto: as if it were the container's only
// item, aligned by justify-content along the main axis and by its own
// alignment across it. `free` is the content box size less the child's
// margin box; the result is the offset from the content box start.
float flex_static_offset(const Style& container, const Style& child, bool horizontal, float free) {
  const bool row = container.flex_direction == FlexDirection::row ||
                   container.flex_direction == FlexDirection::row_reverse;
  const bool main = row == horizontal;
  Alignment a;
  bool flipped;  // the flow-relative start is the physical end
  if (main) {
    a = container.justify_content;
    flipped = container.flex_direction == FlexDirection::row_reverse ||
              container.flex_direction == FlexDirection::column_reverse;
    switch (a.keyword) {
      case AlignKeyword::space_around:
      case AlignKeyword::space_evenly:
        a.keyword = AlignKeyword::center;
        break;
      case AlignKeyword::center:
      case AlignKeyword::start:
      case AlignKeyword::end:
      case AlignKeyword::flex_end:
        break;
      default:
        a.keyword = AlignKeyword::flex_start;
        break;
    }
  } else {
    a = normalized(child.align_self.value_or(container.align_items));
    flipped = container.flex_wrap == FlexWrap::wrap_reverse;
    // Stretch falls back to flex-start; baseline to start, which a
    // wrap-reverse container does not flip.
    if (a.keyword == AlignKeyword::stretch) a.keyword = AlignKeyword::flex_start;
    if (a.keyword == AlignKeyword::baseline) a.keyword = AlignKeyword::start;
  }
  // start and end name physical sides; flex-start and flex-end follow the flow.
  if (a.keyword == AlignKeyword::start) a.keyword = AlignKeyword::flex_start, flipped = false;
  if (a.keyword == AlignKeyword::end) a.keyword = AlignKeyword::flex_end, flipped = false;
  if (flipped) {
    if (a.keyword == AlignKeyword::flex_start)
      a.keyword = AlignKeyword::flex_end;
    else if (a.keyword == AlignKeyword::flex_end)
      a.keyword = AlignKeyword::flex_start;
  }
  return align_offset(a, free);
}

}  // namespace

namespace {

// The alignment that moves an absolutely positioned box in its area, or
// nothing when it is left to the insets.
std::optional<Alignment> placing_alignment(std::optional<Alignment> a) {
  if (!a || a->keyword == AlignKeyword::normal || a->keyword == AlignKeyword::stretch)
    return std::nullopt;
  return normalized(*a);
}

// Whether a self-alignment names no position (stretch, or a baseline).
bool not_positional(std::optional<Alignment> a) {
  return a && (a->keyword == AlignKeyword::stretch || a->keyword == AlignKeyword::baseline);
}

// The self-alignment of an absolutely positioned child of a flex or grid
// container between its two insets on one axis: in a flex container
// flex-start and flex-end are start and end there (it is no flex item), and
// a box told to stretch that cannot (its size is set) is aligned at the
// start.
std::optional<Alignment> inset_alignment(std::optional<Alignment> self, std::optional<float> size) {
  if (self && self->keyword == AlignKeyword::stretch && size)
    return Alignment{AlignKeyword::start, self->modifier};
  return placing_alignment(self);
}

Size<float> layout_absolute_child(LayoutTree& tree, const Style& style, const Box& box,
                                  Size<float> container_size, const AbsoluteChild& slot) {
  const NodeId c = slot.node;
  Style scratch;
  const Style& cs = tree.style(c, scratch);
  const Rect<float> edges =
      slot.area.value_or(Rect<float>{box.border.left, container_size.width - box.border.right,
                                     box.border.top, container_size.height - box.border.bottom});
  const float area_w = nonneg(edges.right - edges.left);
  const float area_h = nonneg(edges.bottom - edges.top);
  const OptSize area{area_w, area_h};
  const Box cb = resolve_box(cs, area);
  const auto left = resolve(cs.inset.left, area_w);
  const auto right = resolve(cs.inset.right, area_w);
  const auto top = resolve(cs.inset.top, area_h);
  const auto bottom = resolve(cs.inset.bottom, area_h);

  auto justify = placing_alignment(slot.justify);
  auto align = placing_alignment(slot.align);
  OptSize known = styled_size(cb);
  if (style.display == Display::flex) {
    // A flex container's own alignment places the box only through its
    // static position; its self-alignment acts between two insets.
    if (left && right) justify = inset_alignment(cs.justify_self, known.width);
    if (top && bottom) align = inset_alignment(cs.align_self, known.height);
  } else if (style.display == Display::grid) {
    if (left && right) justify = inset_alignment(slot.justify, known.width);
    if (top && bottom) align = inset_alignment(slot.align, known.height);
  }
  // An aligned box takes its content's size instead of filling the insets.
  // The room between the insets is never negative; negative margins then
  // widen the box past it.
  if (!known.width && left && right && !justify)
    known.width = clamp_opt(nonneg(nonneg(area_w - *left - *right) - cb.margin_horizontal()),
                            cb.min_size.width, cb.max_size.width);
  if (!known.height && top && bottom && !align)
    known.height = clamp_opt(nonneg(nonneg(area_h - *top - *bottom) - cb.margin_vertical()),
                             cb.min_size.height, cb.max_size.height);
  known = apply_aspect_ratio(known, cb.aspect_ratio);
  const Size<AvailableSpace> avail{
      AvailableSpace::definite(nonneg(area_w - left.value_or(0) - right.value_or(0))),
      AvailableSpace::definite(nonneg(area_h - top.value_or(0) - bottom.value_or(0)))};
  if (!known.width) {
    // Shrink to fit: the content's max-content width, no narrower than its
    // min-content width, in the room the insets leave; then laid out at that
    // width so percentages inside have a base.
    auto content_width = [&](AvailableSpace space) {
      return compute_child_layout(
                 tree, c,
                 size_request(known, area, {space, avail.height}, RequestedAxis::horizontal))
          .size.width;
    };
    const float widest = content_width(AvailableSpace::max_content());
    const float room = avail.width.value - cb.margin_horizontal();
    known.width = widest <= room
                      ? widest
                      : std::max(content_width(AvailableSpace::min_content()), nonneg(room));
    known = apply_aspect_ratio(known, cb.aspect_ratio);
  }
  const LayoutOutput out = compute_child_layout(tree, c, layout_request(known, area, avail));
  const Size<float> size = out.size;

  // Auto margins share what is left between both insets.
  Rect<float> m = cb.margin;
  if (left && right) {
    const float free = nonneg(area_w - *left - *right) - size.width - m.left - m.right;
    if (cb.margin_auto.left && cb.margin_auto.right)
      m.left = m.right = free / 2;
    else if (cb.margin_auto.left)
      m.left = free;
  }
  if (top && bottom) {
    const float free = nonneg(area_h - *top - *bottom) - size.height - m.top - m.bottom;
    if (cb.margin_auto.top && cb.margin_auto.bottom)
      m.top = m.bottom = free / 2;
    else if (cb.margin_auto.top)
      m.top = free;
  }
  const bool flex = style.display == Display::flex;
  const bool auto_x = cb.margin_auto.left || cb.margin_auto.right;
  const bool auto_y = cb.margin_auto.top || cb.margin_auto.bottom;
  float x, y;
  // Insets that overlap leave an empty area at the start inset. A box
  // aligned between insets that would overflow the containing block on a
  // side it is not aligned to moves back inside: toward the start edge as
  // far as it fits, or onto the start edge when it overflows the start. A
  // box told to stretch (aligned at the start for its set size) or to align
  // by baseline moves only when the insets leave their area inside the
  // containing block.
  auto keep_inside = [](float at, float lo, float hi, float size, Alignment a, bool stretch,
                        float start_inset, float end_inset, float area) {
    const bool to_start = a.keyword == AlignKeyword::start || a.keyword == AlignKeyword::flex_start;
    const bool to_end = a.keyword == AlignKeyword::end || a.keyword == AlignKeyword::flex_end;
    if (a.modifier == AlignModifier::unsafe) return at;
    if (stretch && (start_inset < 0 || end_inset < 0 || start_inset > area)) return at;
    if (!to_end && at + size > hi) at = std::max(lo, hi - size);
    if (!to_start && at < lo) at = lo;
    return at;
  };
  // In a grid, a box whose margin box overflows the room its insets leave
  // moves back inside the grid's padding box, onto its start edge when it
  // is too big for it; one that fits between its insets stays put.
  auto keep_in_grid = [](float at, float lo, float hi, float size, float m0, float m1, float room,
                         Alignment a) {
    if (a.modifier == AlignModifier::unsafe || size + m0 + m1 <= room) return at;
    if (size + m0 + m1 > hi - lo) return lo + m0;
    return std::clamp(at, lo + m0, hi - m1 - size);
  };
  const bool grid = style.display == Display::grid;
  if (grid && justify && left && right && !auto_x) {
    const float room = nonneg(area_w - *left - *right);
    x = keep_in_grid(
        edges.left + *left + m.left + align_offset(*justify, room - size.width - m.left - m.right),
        box.border.left, container_size.width - box.border.right, size.width, m.left, m.right, room,
        *justify);
  } else if (justify && left && right && !auto_x)
    x = keep_inside(
        edges.left + *left + m.left +
            align_offset(*justify, nonneg(area_w - *left - *right) - size.width - m.left - m.right),
        edges.left + m.left, edges.right - m.right, size.width, *justify,
        flex && not_positional(cs.justify_self), *left, *right, area_w);
  else if (justify && !left && !right)
    x = edges.left + m.left + align_offset(*justify, area_w - size.width - m.left - m.right);
  else if (left)
    x = edges.left + *left + m.left;
  else if (right)
    x = edges.right - *right - m.right - size.width;
  else if (slot.static_position)
    x = slot.static_position->x + m.left;
  else {
    x = box.border.left + box.padding.left + m.left;
    if (flex) {
      const float inner = container_size.width - box.pb_horizontal();
      x += flex_static_offset(style, cs, true, inner - size.width - m.left - m.right);
    }
  }
  if (grid && align && top && bottom && !auto_y) {
    const float room = nonneg(area_h - *top - *bottom);
    y = keep_in_grid(
        edges.top + *top + m.top + align_offset(*align, room - size.height - m.top - m.bottom),
        box.border.top, container_size.height - box.border.bottom, size.height, m.top, m.bottom,
        room, *align);
  } else if (align && top && bottom && !auto_y)
    y = keep_inside(
        edges.top + *top + m.top +
            align_offset(*align, nonneg(area_h - *top - *bottom) - size.height - m.top - m.bottom),
        edges.top + m.top, edges.bottom - m.bottom, size.height, *align,
        flex && not_positional(cs.align_self), *top, *bottom, area_h);
  else if (align && !top && !bottom)
    y = edges.top + m.top + align_offset(*align, area_h - size.height - m.top - m.bottom);
  else if (top)
    y = edges.top + *top + m.top;
  else if (bottom)
    y = edges.bottom - *bottom - m.bottom - size.height;
  else if (slot.static_position)
    y = slot.static_position->y + m.top;
  else {
    y = box.border.top + box.padding.top + m.top;
    if (flex) {
      const float inner = container_size.height - box.pb_vertical();
      y += flex_static_offset(style, cs, false, inner - size.height - m.top - m.bottom);
    }
  }
  tree.set_unrounded_layout(c, make_layout(cb, x, y, size));
  return {x + size.width, y + size.height};
}

}  // namespace

Size<float> layout_absolute_children(LayoutTree& tree, NodeId node, const Style& style,
                                     const Box& box, Size<float> container_size,
                                     std::span<const AbsoluteChild> children) {
  Size<float> extent{};
  auto reach = [&](Size<float> r) {
    extent.width = std::max(extent.width, r.width);
    extent.height = std::max(extent.height, r.height);
  };
  if (!children.empty()) {
    for (const AbsoluteChild& slot : children)
      reach(layout_absolute_child(tree, style, box, container_size, slot));
    return extent;
  }
  const std::uint32_t n = tree.child_count(node);
  for (std::uint32_t i = 0; i < n; ++i) {
    const NodeId c = tree.child(node, i);
    Style scratch;
    const Style& cs = tree.style(c, scratch);
    if (cs.position != Position::absolute || cs.display == Display::none) continue;
    reach(
        layout_absolute_child(tree, style, box, container_size, AbsoluteChild{c, {}, {}, {}, {}}));
  }
  return extent;
}

}  // namespace kiv::flex
