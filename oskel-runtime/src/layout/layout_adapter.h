#pragma once
// The engine's view of a window's layout store: children, styles and caches
// straight from the flat node array (compact styles decoded without
// allocating), measured leaves through the text measure of their retained
// node.

#include "flex/layout.h"
#include "oskel-layout/layout_store.h"
#include "oskel-runtime/retained_node.h"
#include "oskel-text/text_system.h"

namespace oskel {

class StoreTree final : public kiv::flex::LayoutTree {
 public:
  StoreTree(LayoutStore& store, const NodeList& nodes, TextSystem& text, float scale)
      : m_store(store), m_nodes(nodes), m_text(text), m_scale(scale) {}

  std::uint32_t child_count(kiv::flex::NodeId node) const override;
  kiv::flex::NodeId child(kiv::flex::NodeId node, std::uint32_t index) const override;
  const kiv::flex::Style& style(kiv::flex::NodeId node, kiv::flex::Style& scratch) const override;
  kiv::flex::Display display(kiv::flex::NodeId node) const override;
  std::optional<kiv::flex::LayoutOutput> cache_get(kiv::flex::NodeId node,
                                                   const kiv::flex::LayoutInput& input) override;
  void cache_store(kiv::flex::NodeId node, const kiv::flex::LayoutInput& input,
                   const kiv::flex::LayoutOutput& output) override;
  void cache_clear(kiv::flex::NodeId node) override;
  void set_unrounded_layout(kiv::flex::NodeId node, const kiv::flex::Layout& layout) override;
  bool is_measured(kiv::flex::NodeId node) const override;
  kiv::flex::Measured measure(kiv::flex::NodeId node, kiv::flex::OptSize known,
                              kiv::flex::Size<kiv::flex::AvailableSpace> available) override;
  void set_grid_info(kiv::flex::NodeId node, kiv::flex::GridInfo&& info) override;

  // Leaves measured during this computation (a figure for tests and benches).
  std::uint32_t measured_count = 0;

 private:
  LayoutStore& m_store;
  const NodeList& m_nodes;
  TextSystem& m_text;
  float m_scale;
};

}  // namespace oskel
