#pragma once
// What flex, block and grid containers do alike before their own steps:
// take their style and box (from the parent's request when it resolved them),
// settle the dimensions the request and the styles already fix, and sort the
// children into in-flow, absolutely positioned and hidden ones.

#include <algorithm>
#include <optional>

#include "box.h"

namespace kiv::flex {

// The container's style: the one the parent read, or `scratch` filled in.
inline const Style& container_style(LayoutTree& tree, NodeId node, Resolved resolved,
                                    std::optional<Style>& scratch) {
  return resolved.style ? *resolved.style : tree.style(node, scratch.emplace());
}

// The container's box: the one the parent resolved, or `own` filled in.
inline const Box& container_box(const Style& style, const LayoutInput& input, Resolved resolved,
                                std::optional<Box>& own) {
  if (resolved.box) return *resolved.box;
  return own.emplace(resolve_box(style, input.parent_size));
}

// The border-box dimensions fixed before any child is looked at: the
// request's, else (when the node's own sizes apply) its styles', completed
// by its aspect ratio and never below its padding and border.
inline OptSize known_dimensions(const LayoutInput& input, const Box& box) {
  OptSize known = input.known_dimensions;
  if (input.sizing_mode == SizingMode::inherent_size) {
    const OptSize styled = styled_size(box);
    if (!known.width) known.width = styled.width;
    if (!known.height) known.height = styled.height;
  }
  known = apply_aspect_ratio(known, box.aspect_ratio);
  if (known.width) known.width = std::max(*known.width, box.pb_horizontal());
  if (known.height) known.height = std::max(*known.height, box.pb_vertical());
  return known;
}

// A size request answered by the known dimensions alone.
inline std::optional<LayoutOutput> known_size_answer(const LayoutInput& input, OptSize known) {
  if (input.run_mode == RunMode::compute_size && known.width && known.height)
    return LayoutOutput::from_size({*known.width, *known.height});
  return std::nullopt;
}

// Takes the container's style and box, answers a size request that the
// known dimensions settle, and otherwise hands everything to the layout
// algorithm's own `steps(tree, node, input, style, box, known)`.
template <class Steps>
LayoutOutput compute_container(LayoutTree& tree, NodeId node, const LayoutInput& input,
                               Resolved resolved, Steps&& steps) {
  std::optional<Style> scratch;
  const Style& style = container_style(tree, node, resolved, scratch);
  std::optional<Box> own_box;
  const Box& box = container_box(style, input, resolved, own_box);
  const OptSize known = known_dimensions(input, box);
  if (auto answer = known_size_answer(input, known)) return *answer;
  return steps(tree, node, input, style, box, known);
}

// The content box of the known dimensions.
inline OptSize inner_known_size(OptSize known, const Box& box) {
  OptSize inner;
  if (known.width) inner.width = nonneg(*known.width - box.pb_horizontal());
  if (known.height) inner.height = nonneg(*known.height - box.pb_vertical());
  return inner;
}

// The content box that percentages inside the node resolve against. A
// height that the parent fixed only as the outcome of its own layout (it
// passes an indefinite available height along with it) is no base: CSS
// counts it indefinite, as it does a flex item's height in a container of
// auto height.
inline OptSize percentage_base(const LayoutInput& input, const Box& box, OptSize inner_known) {
  // A height of the node's own styles is definite whoever passes it on.
  const bool styled = box.size.height && (!input.known_dimensions.height ||
                                          *input.known_dimensions.height == *box.size.height);
  const bool definite =
      styled || (input.known_dimensions.height && input.available_space.height.is_definite());
  if (!definite) inner_known.height = std::nullopt;
  return inner_known;
}

// Calls `in_flow(child, style)` for each child in flow and
// `absolute(child, style)` for each absolutely positioned one, in document
// order; a display-none child is zeroed with its subtree. `scratch` holds
// each child's style until the next child is asked for.
template <class InFlow, class Absolute>
void for_each_child(LayoutTree& tree, NodeId node, Style& scratch, InFlow&& in_flow,
                    Absolute&& absolute) {
  const std::uint32_t count = tree.child_count(node);
  for (std::uint32_t i = 0; i < count; ++i) {
    const NodeId child = tree.child(node, i);
    const Style& cs = tree.style(child, scratch);
    if (cs.display == Display::none) {
      tree.set_unrounded_layout(child, Layout{});
      compute_hidden_layout(tree, child);
    } else if (cs.position == Position::absolute) {
      absolute(child, cs);
    } else {
      in_flow(child, cs);
    }
  }
}

}  // namespace kiv::flex
