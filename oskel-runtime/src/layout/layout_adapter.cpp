/*
 * Answers the flex engine's questions by indexing one shared LayoutStore, so a box the engine
 * stores through set_unrounded_layout is the one the layout pass reads afterwards. Node ids index
 * the store's arrays directly and unchecked, so an id must lie inside them. A measured leaf leads
 * from its id to its owner, an index into the retained node list, and from there to the owner's
 * text.
 */
#include "layout/layout_adapter.h"

#include "commit/commit_text.h"
#include "oskel-text/text_measure.h"

namespace oskel {

namespace fx = kiv::flex;

std::uint32_t StoreTree::child_count(fx::NodeId node) const {
  return m_store.nodes[node].child_count();
}

fx::NodeId StoreTree::child(fx::NodeId node, std::uint32_t index) const {
  // Children of one node sit side by side in a shared array, so index must stay below
  // child_count(node).
  return m_store.children[m_store.nodes[node].children_start + index];
}

const fx::Style& StoreTree::style(fx::NodeId node, fx::Style& scratch) const {
  return layout_style_read(m_store.nodes[node].style, scratch);
}

fx::Display StoreTree::display(fx::NodeId node) const {
  return layout_style_display(m_store.nodes[node].style);
}

std::optional<fx::LayoutOutput> StoreTree::cache_get(fx::NodeId node,
                                                     const fx::LayoutInput& input) {
  return node_cache_get(m_store.nodes[node].cache, input);
}

void StoreTree::cache_store(fx::NodeId node, const fx::LayoutInput& input,
                            const fx::LayoutOutput& output) {
  node_cache_store(m_store.nodes[node].cache, input, output);
}

void StoreTree::cache_clear(fx::NodeId node) {
  node_cache_clear(m_store.nodes[node].cache);
}

void StoreTree::set_unrounded_layout(fx::NodeId node, const fx::Layout& layout) {
  m_store.nodes[node].layout = layout;
}

bool StoreTree::is_measured(fx::NodeId node) const {
  return m_store.nodes[node].measured();
}

fx::Measured StoreTree::measure(fx::NodeId node, fx::OptSize known,
                                fx::Size<fx::AvailableSpace> available) {
  const std::uint32_t owner = m_store.owners[node];
  // A leaf whose owner lies outside the node list or has no text takes its known size, with 0 for
  // an unknown axis: a known width of 40 and no height give 40 by 0. It is not counted as
  // measured.
  if (owner >= m_nodes.size() || !m_nodes[owner].text) {
    return {{known.width.value_or(0), known.height.value_or(0)}, std::nullopt};
  }
  ++measured_count;
  AvailableWidth width;
  switch (available.width.kind) {
    case fx::AvailableSpace::Kind::definite:
      width = {AvailableKind::Definite, available.width.value};
      break;
    case fx::AvailableSpace::Kind::min_content:
      width = {AvailableKind::MinContent, 0};
      break;
    case fx::AvailableSpace::Kind::max_content:
      width = {AvailableKind::MaxContent, 0};
      break;
  }
  // The focus is handed on as a pointer to this local, so it is valid only during the call.
  const std::optional<PieceFocus> focus = text_piece_focus(m_nodes[owner]);
  const MeasuredSize size =
      measure_text_element(m_text, *m_nodes[owner].text, known.width, known.height, width, m_scale,
                           focus ? &*focus : nullptr);
  return {{size.width, size.height}, std::nullopt};
}

void StoreTree::set_grid_info(fx::NodeId node, fx::GridInfo&& info) {
  m_store.nodes[node].grid_info = std::make_unique<fx::GridInfo>(std::move(info));
}

}  // namespace oskel
