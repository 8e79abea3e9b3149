// Block layout: children stacked top to bottom, each as wide as the
// container unless sized, with vertical margins collapsing between siblings,
// through empty boxes and with the container's own edges.

#include <algorithm>
#include <vector>

#include "box.h"

namespace kiv::flex {
namespace {

struct BlockItem {
  NodeId node = 0;
  Box box;
  Point<float> relative;
  bool is_block = false;  // collapses margins with its own children
};

// Width of the widest child, for a container sized by its content.
float intrinsic_width(LayoutTree& tree, const std::vector<BlockItem>& items, OptSize parent,
                      AvailableSpace space) {
  float w = 0;
  for (const BlockItem& it : items) {
    OptSize known = styled_size(it.box);
    LayoutInput in =
        size_request({known.width, std::nullopt}, parent,
                     {space.minus(it.box.margin_horizontal()), AvailableSpace::max_content()},
                     RequestedAxis::horizontal);
    const LayoutOutput o = compute_child_layout(tree, it.node, in, {&it.box});
    w = std::max(w, o.size.width + it.box.margin_horizontal());
  }
  return w;
}

}  // namespace

LayoutOutput compute_block_layout(LayoutTree& tree, NodeId node, const LayoutInput& input,
                                  Resolved resolved) {
  Style scratch;
  const Style& style = tree.style(node, scratch);
  // One scratch for every child's style: each answer is used before the next query.
  Style cscratch;
  const Box box = resolved.box ? *resolved.box : resolve_box(style, input.parent_size);
  const Size<float> pb = box.pb();

  OptSize known = input.known_dimensions;
  const bool inherent = input.sizing_mode == SizingMode::inherent_size;
  if (inherent) {
    const OptSize styled = styled_size(box);
    if (!known.width) known.width = styled.width;
    if (!known.height) known.height = styled.height;
  }
  known = apply_aspect_ratio(known, box.aspect_ratio);
  if (known.width) known.width = std::max(*known.width, pb.width);
  if (known.height) known.height = std::max(*known.height, pb.height);
  if (input.run_mode == RunMode::compute_size && known.width && known.height)
    return LayoutOutput::from_size({*known.width, *known.height});

  std::vector<BlockItem> items;
  const std::uint32_t count = tree.child_count(node);
  // Absolutely positioned children, each with the in-flow child it precedes
  // (its static position is where that child's box would start).
  std::vector<std::pair<NodeId, std::size_t>> absolute;
  items.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const NodeId child = tree.child(node, i);
    const Style& cs = tree.style(child, cscratch);
    if (cs.display == Display::none) {
      tree.set_unrounded_layout(child, Layout{});
      compute_hidden_layout(tree, child);
      continue;
    }
    if (cs.position == Position::absolute) {
      absolute.emplace_back(child, items.size());
      continue;
    }
    items.push_back({child, {}, {}, cs.display == Display::block});
  }

  // Width: known, else fit the content into the space there is.
  float width;
  if (known.width) {
    width = *known.width;
  } else {
    const AvailableSpace space =
        input.available_space.width.minus(box.margin_horizontal() + pb.width);
    for (BlockItem& it : items) {
      it.box = resolve_box(tree.style(it.node, cscratch), {std::nullopt, std::nullopt});
    }
    // Children sized into the space give the fit-content width: no wider
    // than the space unless some content cannot get narrower.
    const float content = intrinsic_width(tree, items, {std::nullopt, std::nullopt}, space);
    width =
        std::max(clamp_opt(content + pb.width, box.min_size.width, box.max_size.width), pb.width);
  }
  const float inner_width = nonneg(width - pb.width);
  const OptSize inner_known{
      inner_width,
      known.height ? std::optional<float>(nonneg(*known.height - pb.height)) : std::nullopt};

  // Whether this box's margins may join its children's: only for an
  // ordinary block in a block flow, and not across padding or border.
  const bool own_flow = style.display == Display::block;
  const bool collapse_top = own_flow && input.vertical_margins_are_collapsible.start &&
                            box.padding.top + box.border.top == 0;
  const bool collapse_bottom = own_flow && input.vertical_margins_are_collapsible.end &&
                               box.padding.bottom + box.border.bottom == 0 && !known.height;

  const bool perform = input.run_mode == RunMode::perform_layout;
  float y = box.padding.top + box.border.top;
  CollapsibleMarginSet top_set{};
  CollapsibleMarginSet pending{};
  bool placed = false;
  float content_right = 0;
  std::optional<float> baseline;
  const float content_x = box.padding.left + box.border.left;
  std::vector<AbsoluteChild> absolute_slots;
  std::size_t next_absolute = 0;
  auto place_absolute_before = [&](std::size_t index, float at_y) {
    for (; next_absolute < absolute.size() && absolute[next_absolute].second <= index;
         ++next_absolute)
      absolute_slots.push_back(
          {absolute[next_absolute].first, {}, Point<float>{content_x, at_y}, {}, {}});
  };
  for (std::size_t index = 0; index < items.size(); ++index) {
    BlockItem& it = items[index];
    if (perform && !absolute.empty())
      place_absolute_before(index, y + ((placed || !collapse_top) ? pending.resolve() : 0.0f));
    const Style& cs = tree.style(it.node, cscratch);
    it.box = resolve_box(cs, inner_known);
    it.relative = relative_offset(cs, inner_known);
    const Box& b = it.box;

    // Children fill the line unless sized; auto margins centre a sized one.
    const OptSize styled = styled_size(b);
    float w = styled.width ? *styled.width
                           : clamp_opt(nonneg(inner_width - b.margin_horizontal()),
                                       b.min_size.width, b.max_size.width);
    w = std::max(w, b.pb_horizontal());
    float margin_left = b.margin.left;
    const float free_x = inner_width - w - b.margin_horizontal();
    if (b.margin_auto.left && b.margin_auto.right)
      margin_left = free_x / 2;
    else if (b.margin_auto.left)
      margin_left = free_x;

    const OptSize parent = parent_for_child(cs, inner_known);
    LayoutInput in =
        perform ? layout_request({w, std::nullopt}, parent,
                                 {AvailableSpace::definite(w), AvailableSpace::max_content()})
                : size_request({w, std::nullopt}, parent,
                               {AvailableSpace::definite(w), AvailableSpace::max_content()},
                               RequestedAxis::both);
    in.vertical_margins_are_collapsible = {it.is_block, it.is_block};
    const LayoutOutput o = compute_child_layout(tree, it.node, in, {&it.box});

    const CollapsibleMarginSet child_top =
        CollapsibleMarginSet::from_margin(b.margin.top).collapse(o.top_margin);
    const CollapsibleMarginSet child_bottom =
        CollapsibleMarginSet::from_margin(b.margin.bottom).collapse(o.bottom_margin);

    float child_y;
    if (o.margins_can_collapse_through) {
      pending = pending.collapse(child_top).collapse(child_bottom);
      child_y = y + ((placed || !collapse_top) ? pending.resolve() : 0.0f);
    } else {
      if (!placed && collapse_top) {
        top_set = pending.collapse(child_top);
        child_y = y;
      } else {
        pending = pending.collapse(child_top);
        child_y = y + pending.resolve();
      }
      y = child_y + o.size.height;
      pending = child_bottom;
      placed = true;
    }
    const float child_x = box.padding.left + box.border.left + margin_left;
    if (perform) {
      tree.set_unrounded_layout(
          it.node, make_layout(b, child_x + it.relative.x, child_y + it.relative.y, o.size));
      if (!baseline && o.first_baselines.y) baseline = child_y + *o.first_baselines.y;
    }
    content_right = std::max(content_right, child_x + o.size.width + b.margin.right);
  }

  LayoutOutput out{};
  bool through = false;
  if (!placed && collapse_top) {
    top_set = pending;
    // Nothing in flow separates the top edge from the bottom edge.
    through = collapse_bottom && box.min_size.height.value_or(0) <= 0;
    pending = {};
  }
  if (collapse_bottom && placed) {
    out.bottom_margin = pending;
  } else if (!through) {
    y += pending.resolve();
  }
  if (perform && !absolute.empty()) place_absolute_before(items.size(), y);
  float height;
  if (known.height) {
    height = *known.height;
  } else {
    height = clamp_opt(y + box.padding.bottom + box.border.bottom, box.min_size.height,
                       box.max_size.height);
    height = std::max(height, pb.height);
  }
  if (through && height > 0) through = false;

  out.size = {width, height};
  out.top_margin = collapse_top ? top_set : CollapsibleMarginSet{};
  out.margins_can_collapse_through = through;
  if (through) out.bottom_margin = top_set;
  out.first_baselines.y = baseline;
  out.content_size = {content_right + box.padding.right, y + box.padding.bottom};
  if (perform) {
    const Size<float> abs =
        absolute_slots.empty()
            ? Size<float>{}
            : layout_absolute_children(tree, node, style, box, out.size, absolute_slots);
    out.content_size = {std::max(out.content_size.width, abs.width),
                        std::max(out.content_size.height, abs.height)};
  }
  return out;
}

}  // namespace kiv::flex
