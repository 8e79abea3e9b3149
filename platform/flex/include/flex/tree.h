#pragma once
// A self-contained tree that owns its nodes, for programs and tests that lay
// out a tree of their own. Each node keeps a small cache of whole requests.

#include <functional>
#include <vector>

#include "flex/layout.h"

namespace kiv::flex {

using MeasureFunction = std::function<Measured(OptSize known, Size<AvailableSpace> available)>;

class Tree final : public LayoutTree {
 public:
  // Children must be existing nodes; unknown ids are dropped. A child that
  // had another parent moves here, so the nodes always form a forest.
  NodeId add(Style style, std::vector<NodeId> children = {});
  NodeId add_measured(Style style, MeasureFunction measure);
  void set_style(NodeId node, Style style);
  // Refuses (returns false, changes nothing) a list that names an unknown
  // node, the node itself or one of its ancestors: that would make a cycle.
  bool set_children(NodeId node, std::vector<NodeId> children);
  void set_measure(NodeId node, MeasureFunction measure);
  // Clears the node's cache and those of its ancestors.
  void mark_dirty(NodeId node);
  void compute(NodeId root, Size<AvailableSpace> available);
  const Layout& layout(NodeId node) const { return m_nodes[node].layout; }
  const GridInfo* grid_info(NodeId node) const {
    return m_nodes[node].has_grid ? &m_nodes[node].grid : nullptr;
  }
  std::size_t size() const { return m_nodes.size(); }

  std::uint32_t child_count(NodeId node) const override;
  NodeId child(NodeId node, std::uint32_t index) const override;
  const Style& style(NodeId node, Style& scratch) const override;
  Display display(NodeId node) const override { return m_nodes[node].style.display; }
  std::optional<LayoutOutput> cache_get(NodeId node, const LayoutInput& input) override;
  void cache_store(NodeId node, const LayoutInput& input, const LayoutOutput& output) override;
  void cache_clear(NodeId node) override;
  void set_unrounded_layout(NodeId node, const Layout& layout) override;
  bool is_measured(NodeId node) const override;
  Measured measure(NodeId node, OptSize known, Size<AvailableSpace> available) override;
  void set_grid_info(NodeId node, GridInfo&& info) override;

 private:
  struct Entry {
    LayoutInput input;
    LayoutOutput output;
  };
  static constexpr std::size_t kSlots = 8;
  struct Node {
    Style style;
    std::vector<NodeId> children;
    NodeId parent = kNoParent;
    MeasureFunction measure;
    Layout layout;
    std::optional<Entry> final_layout;
    Entry slots[kSlots];
    std::uint8_t used = 0;
    std::uint8_t next = 0;
    bool has_grid = false;
    GridInfo grid;
  };
  static constexpr NodeId kNoParent = 0xFFFFFFFF;
  std::vector<Node> m_nodes;
};

}  // namespace kiv::flex
