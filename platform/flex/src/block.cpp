// Block layout: children stacked top to bottom, each as wide as the
// container unless sized, with vertical margins collapsing between siblings,
// through empty boxes and with the container's own edges.

#include <algorithm>
#include <vector>

#include "box.h"
#include "container.h"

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

// The children stacked so far, and the margins not yet settled.
struct BlockFlow {
  float y = 0;                     // bottom of the last placed box, before pending margins
  CollapsibleMarginSet top_set{};  // margins joined with the container's top edge
  CollapsibleMarginSet pending{};  // margins waiting below the last placed box
  bool placed = false;             // some child separates the top edge from what follows
  float content_right = 0;
  std::optional<float> baseline;
  std::vector<AbsoluteChild> absolute_slots;
  std::size_t next_absolute = 0;
};

// Gives the absolutely positioned children that come before in-flow child
// `index` their static position at `at_y`.
void place_absolute_before(BlockFlow& flow,
                           const std::vector<std::pair<NodeId, std::size_t>>& absolute,
                           std::size_t index, float content_x, float at_y) {
  for (; flow.next_absolute < absolute.size() && absolute[flow.next_absolute].second <= index;
       ++flow.next_absolute)
    flow.absolute_slots.push_back(
        {absolute[flow.next_absolute].first, {}, Point<float>{content_x, at_y}, {}, {}});
}

// The in-flow children, and the absolutely positioned ones each with the
// in-flow child it precedes (its static position is where that child's box
// would start).
void collect_block_children(LayoutTree& tree, NodeId node, std::vector<BlockItem>& items,
                            std::vector<std::pair<NodeId, std::size_t>>& absolute) {
  Style cscratch;
  items.reserve(tree.child_count(node));
  for_each_child(
      tree, node, cscratch,
      [&](NodeId child, const Style& cs) {
        items.push_back({child, {}, {}, cs.display == Display::block});
      },
      [&](NodeId child, const Style&) { absolute.emplace_back(child, items.size()); });
}

// The container's width: known, else its content fitted into the space there is.
float determine_block_width(LayoutTree& tree, const LayoutInput& input, const Box& box,
                            OptSize known, std::vector<BlockItem>& items) {
  if (known.width) return *known.width;
  const float pb_w = box.pb_horizontal();
  const AvailableSpace space = input.available_space.width.minus(box.margin_horizontal() + pb_w);
  Style cscratch;
  for (BlockItem& it : items)
    it.box = resolve_box(tree.style(it.node, cscratch), {std::nullopt, std::nullopt});
  // Children sized into the space give the fit-content width: no wider
  // than the space unless some content cannot get narrower.
  const float content = intrinsic_width(tree, items, {std::nullopt, std::nullopt}, space);
  return std::max(clamp_opt(content + pb_w, box.min_size.width, box.max_size.width), pb_w);
}

// Lays the children out one below the other, collapsing the margins that
// meet between them and, where allowed, with the container's top edge.
void stack_block_children(LayoutTree& tree, const LayoutInput& input, const Box& box,
                          std::vector<BlockItem>& items,
                          const std::vector<std::pair<NodeId, std::size_t>>& absolute,
                          OptSize inner_known, bool collapse_top, BlockFlow& flow) {
  const bool perform = input.run_mode == RunMode::perform_layout;
  const float inner_width = *inner_known.width;
  const float content_x = box.padding.left + box.border.left;
  flow.y = box.padding.top + box.border.top;
  Style cscratch;
  for (std::size_t index = 0; index < items.size(); ++index) {
    BlockItem& it = items[index];
    if (perform && !absolute.empty())
      place_absolute_before(
          flow, absolute, index, content_x,
          flow.y + ((flow.placed || !collapse_top) ? flow.pending.resolve() : 0.0f));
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
    // Auto margins take no part of an overflow.
    float margin_left = b.margin.left;
    const float free_x = nonneg(inner_width - w - b.margin_horizontal());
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
      // A box the margins collapse through sits where its top border edge
      // would with a bottom border: below the margins before it and its own
      // top margin, not its bottom one.
      flow.pending = flow.pending.collapse(child_top);
      child_y = flow.y + ((flow.placed || !collapse_top) ? flow.pending.resolve() : 0.0f);
      flow.pending = flow.pending.collapse(child_bottom);
    } else {
      if (!flow.placed && collapse_top) {
        flow.top_set = flow.pending.collapse(child_top);
        child_y = flow.y;
      } else {
        flow.pending = flow.pending.collapse(child_top);
        child_y = flow.y + flow.pending.resolve();
      }
      flow.y = child_y + o.size.height;
      flow.pending = child_bottom;
      flow.placed = true;
    }
    const float child_x = content_x + margin_left;
    if (perform) {
      tree.set_unrounded_layout(
          it.node, make_layout(b, child_x + it.relative.x, child_y + it.relative.y, o.size));
      if (!flow.baseline && o.first_baselines.y) flow.baseline = child_y + *o.first_baselines.y;
    }
    flow.content_right = std::max(flow.content_right, child_x + o.size.width + b.margin.right);
  }
}

// Block layout proper, once the box and the known dimensions are settled.
LayoutOutput block_steps(LayoutTree& tree, NodeId node, const LayoutInput& input,
                         const Style& style, const Box& box, OptSize known) {
  const Size<float> pb = box.pb();

  std::vector<BlockItem> items;
  std::vector<std::pair<NodeId, std::size_t>> absolute;
  collect_block_children(tree, node, items, absolute);
  const float width = determine_block_width(tree, input, box, known, items);
  const OptSize inner_known = inner_known_size({width, known.height}, box);

  // Whether this box's margins may join its children's: only for an
  // ordinary block in a block flow, and not across padding or border.
  const bool own_flow = style.display == Display::block;
  const bool collapse_top = own_flow && input.vertical_margins_are_collapsible.start &&
                            box.padding.top + box.border.top == 0;
  const bool collapse_bottom = own_flow && input.vertical_margins_are_collapsible.end &&
                               box.padding.bottom + box.border.bottom == 0 && !known.height;

  BlockFlow flow;
  stack_block_children(tree, input, box, items, absolute, inner_known, collapse_top, flow);

  // Absolutely positioned boxes after the last child sit where a next
  // child would: below the margins left pending.
  const bool perform = input.run_mode == RunMode::perform_layout;
  if (perform && !absolute.empty())
    place_absolute_before(
        flow, absolute, items.size(), box.padding.left + box.border.left,
        flow.y + ((flow.placed || !collapse_top) ? flow.pending.resolve() : 0.0f));

  // The margins left below the last child: they leave through the bottom
  // edge when it may collapse, else they count into the height.
  LayoutOutput out{};
  bool through = false;
  if (!flow.placed && collapse_top) {
    flow.top_set = flow.pending;
    // Nothing in flow separates the top edge from the bottom edge.
    through = collapse_bottom && box.min_size.height.value_or(0) <= 0;
    flow.pending = {};
  }
  // A min or max height that sets the height keeps the margins inside.
  const float content_bottom = flow.y + box.padding.bottom + box.border.bottom;
  const bool limited =
      clamp_opt(content_bottom, box.min_size.height, box.max_size.height) != content_bottom;
  if (collapse_bottom && flow.placed && !limited) {
    out.bottom_margin = flow.pending;
  } else if (!through) {
    flow.y += flow.pending.resolve();
  }
  float height;
  if (known.height) {
    height = *known.height;
  } else {
    height = clamp_opt(flow.y + box.padding.bottom + box.border.bottom, box.min_size.height,
                       box.max_size.height);
    height = std::max(height, pb.height);
  }
  if (through && height > 0) through = false;

  out.size = {width, height};
  out.top_margin = collapse_top ? flow.top_set : CollapsibleMarginSet{};
  out.margins_can_collapse_through = through;
  if (through) out.bottom_margin = flow.top_set;
  out.first_baselines.y = flow.baseline;
  out.content_size = {flow.content_right + box.padding.right, flow.y + box.padding.bottom};
  if (perform) {
    const Size<float> abs =
        flow.absolute_slots.empty()
            ? Size<float>{}
            : layout_absolute_children(tree, node, style, box, out.size, flow.absolute_slots);
    out.content_size = {std::max(out.content_size.width, abs.width),
                        std::max(out.content_size.height, abs.height)};
  }
  return out;
}

}  // namespace

LayoutOutput compute_block_layout(LayoutTree& tree, NodeId node, const LayoutInput& input,
                                  Resolved resolved) {
  return compute_container(tree, node, input, resolved, block_steps);
}

}  // namespace kiv::flex
