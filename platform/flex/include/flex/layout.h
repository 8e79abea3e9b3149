#pragma once
// What the engine asks of a tree, and what it answers. The engine never owns
// the tree: it reads children, styles and cached results through LayoutTree,
// and writes each child's final box back through it.

#include <cstdint>
#include <optional>
#include <vector>

#include "flex/geometry.h"
#include "flex/style.h"

namespace kiv::flex {

using NodeId = std::uint32_t;

// perform_layout positions the node's children; compute_size only wants the
// node's size; hidden_layout zeroes a display-none subtree.
enum class RunMode : unsigned char { perform_layout, compute_size, hidden_layout };

// inherent_size: the node's own size styles apply; content_size: the caller
// wants the size of the content alone (used for automatic minimum sizes).
enum class SizingMode : unsigned char { inherent_size, content_size };

enum class RequestedAxis : unsigned char { horizontal, vertical, both };

// How a parent passes the height a size request finds when it then lays the
// node out: as a height it found, as a definite one (percentages inside
// resolve against it), or in a way not known yet (the node must then not
// place its children ahead of that request).
enum class FinalHeight : unsigned char { found, definite, unknown };

struct LayoutInput {
  RunMode run_mode = RunMode::perform_layout;
  SizingMode sizing_mode = SizingMode::inherent_size;
  RequestedAxis axis = RequestedAxis::both;
  OptSize known_dimensions;
  OptSize parent_size;
  Size<AvailableSpace> available_space;
  // Whether the node's top and bottom margins may collapse with its
  // children's (true only for block children of a block container).
  Line<bool> vertical_margins_are_collapsible;
  // In a size request: how the parent will pass the height this request
  // finds. No part of the request's identity: a node that places its
  // children while it is measured files that layout under the request the
  // parent will make.
  FinalHeight final_height = FinalHeight::found;
};

// The positive and negative margins that meet at one edge; collapsing is the
// largest positive plus the most negative.
struct CollapsibleMarginSet {
  float positive = 0;
  float negative = 0;

  static CollapsibleMarginSet from_margin(float m) {
    return m >= 0 ? CollapsibleMarginSet{m, 0} : CollapsibleMarginSet{0, m};
  }
  CollapsibleMarginSet collapse(CollapsibleMarginSet o) const {
    return {positive > o.positive ? positive : o.positive,
            negative < o.negative ? negative : o.negative};
  }
  float resolve() const { return positive + negative; }
  bool operator==(const CollapsibleMarginSet&) const = default;
};

struct LayoutOutput {
  Size<float> size;
  Size<float> content_size;  // extent of the children's boxes (scrollable overflow)
  Point<std::optional<float>> first_baselines;
  CollapsibleMarginSet top_margin;
  CollapsibleMarginSet bottom_margin;
  bool margins_can_collapse_through = false;

  static LayoutOutput from_size(Size<float> s) { return {s, {}, {}, {}, {}, false}; }
};

// The final box of a node, relative to its parent's border box. Values are
// left unrounded: paint snaps them to pixels.
struct Layout {
  float inset_left = 0;  // content insets: padding + border (+ scrollbar)
  float inset_top = 0;
  float inset_right = 0;
  float inset_bottom = 0;
  float x = 0;
  float y = 0;
  float width = 0;
  float height = 0;
  bool operator==(const Layout&) const = default;
};

// What a measure callback gives for a leaf's content.
struct Measured {
  Size<float> size;
  std::optional<float> first_baseline;
};

// Track sizes the grid algorithm leaves on a grid container.
struct GridInfo {
  std::vector<float> columns;  // track sizes, left to right
  std::vector<float> rows;
  float column_gap = 0;
  float row_gap = 0;
};

class LayoutTree {
 public:
  virtual ~LayoutTree() = default;
  virtual std::uint32_t child_count(NodeId node) const = 0;
  virtual NodeId child(NodeId node, std::uint32_t index) const = 0;
  // Either a reference to a stored style or `scratch` filled in; `scratch`
  // outlives every use the engine makes of the answer.
  virtual const Style& style(NodeId node, Style& scratch) const = 0;
  virtual std::optional<LayoutOutput> cache_get(NodeId node, const LayoutInput& input) = 0;
  virtual void cache_store(NodeId node, const LayoutInput& input, const LayoutOutput& output) = 0;
  virtual void cache_clear(NodeId node) = 0;
  virtual void set_unrounded_layout(NodeId node, const Layout& layout) = 0;
  // The display kind alone, which picks the algorithm; trees that can read
  // it without decoding the whole style should answer it directly.
  virtual Display display(NodeId node) const {
    Style scratch;
    return style(node, scratch).display;
  }
  // Leaves that have content measured from outside (text).
  virtual bool is_measured(NodeId node) const = 0;
  virtual Measured measure(NodeId node, OptSize known_content, Size<AvailableSpace> available) = 0;
  virtual void set_grid_info(NodeId /*node*/, GridInfo&& /*info*/) {}
};

// Lays out `node` for a request, consulting its cache first and storing the
// fresh result after. Every child request of every algorithm goes through it.
LayoutOutput compute_child_layout(LayoutTree& tree, NodeId node, const LayoutInput& input);

// Lays the whole tree out from `root` in the given space. An auto-width root
// fills a definite available width; its height follows its content unless set.
void compute_root_layout(LayoutTree& tree, NodeId root, Size<AvailableSpace> available);

// Uncached dispatch: display none, leaf, flexbox, block or grid.
LayoutOutput compute_node_layout(LayoutTree& tree, NodeId node, const LayoutInput& input);

LayoutOutput compute_flexbox_layout(LayoutTree& tree, NodeId node, const LayoutInput& input);
LayoutOutput compute_block_layout(LayoutTree& tree, NodeId node, const LayoutInput& input);
LayoutOutput compute_grid_layout(LayoutTree& tree, NodeId node, const LayoutInput& input);
LayoutOutput compute_leaf_layout(LayoutTree& tree, NodeId node, const LayoutInput& input);
LayoutOutput compute_hidden_layout(LayoutTree& tree, NodeId node);

}  // namespace kiv::flex
