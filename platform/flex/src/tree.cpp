/*
 * Keeps layout nodes in one vector indexed by NodeId and answers the queries and cache calls that
 * the layout algorithm makes on them. Edits to children, style or measure function clear the
 * cached results of the node and its ancestors, so the next compute can still reuse results from
 * untouched subtrees. A full layout has one cache entry per node, while other requests share a
 * small ring of slots. The parent links must stay free of cycles, because both the edit checks and
 * the clearing walk follow them up to the root.
 */
#include "flex/tree.h"

#include <algorithm>

namespace kiv::flex {
namespace {

// Two requests share a result only when all seven of these fields compare equal; a stored result
// for a merely compatible size is not used.
bool same_request(const LayoutInput& a, const LayoutInput& b) {
  return a.run_mode == b.run_mode && a.sizing_mode == b.sizing_mode && a.axis == b.axis &&
         a.known_dimensions == b.known_dimensions && a.parent_size == b.parent_size &&
         a.available_space == b.available_space &&
         a.vertical_margins_are_collapsible == b.vertical_margins_are_collapsible;
}

}  // namespace

NodeId Tree::add(Style style, std::vector<NodeId> children) {
  const NodeId id = static_cast<NodeId>(m_nodes.size());
  // Ids not yet handed out, the new node's own included, are dropped here: with new id 3, {1, 3,
  // 7} becomes {1}. A duplicate still makes set_children refuse the list, which leaves the new
  // node childless.
  std::erase_if(children, [id](NodeId c) { return c >= id; });
  m_nodes.emplace_back();
  m_nodes.back().style = std::move(style);
  set_children(id, std::move(children));
  return id;
}

NodeId Tree::add_measured(Style style, MeasureFunction measure) {
  const NodeId id = add(std::move(style));
  m_nodes[id].measure = std::move(measure);
  return id;
}

void Tree::set_style(NodeId node, Style style) {
  m_nodes[node].style = std::move(style);
  mark_dirty(node);
}

// Checks the whole list before changing anything, so a false return leaves the tree as it was.
bool Tree::set_children(NodeId node, std::vector<NodeId> children) {
  if (node >= m_nodes.size()) return false;
  for (NodeId c : children) {
    if (c >= m_nodes.size()) return false;
    // A child that is the node itself or one of its ancestors would close a loop of parent links,
    // and walks such as mark_dirty would not end.
    for (NodeId a = node; a != kNoParent; a = m_nodes[a].parent)
      if (a == c) return false;
  }
  // Sorting a copy brings duplicates together while the caller's child order is kept for layout.
  std::vector<NodeId> sorted = children;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) return false;

  // Detach the former children first; those still listed get their parent back below, the rest
  // become roots.
  for (NodeId c : m_nodes[node].children) m_nodes[c].parent = kNoParent;
  for (NodeId c : children) {
    const NodeId old = m_nodes[c].parent;
    // A child has one parent, so taking it from another also drops it from that list and clears
    // results computed with it.
    if (old != kNoParent && old != node) {
      std::erase(m_nodes[old].children, c);
      mark_dirty(old);
    }
    m_nodes[c].parent = node;
  }
  m_nodes[node].children = std::move(children);
  mark_dirty(node);
  return true;
}

void Tree::set_measure(NodeId node, MeasureFunction measure) {
  m_nodes[node].measure = std::move(measure);
  mark_dirty(node);
}

void Tree::mark_dirty(NodeId node) {
  // Ancestor sizes may depend on this node, so the walk goes up to the root without stopping
  // early.
  for (NodeId n = node; n != kNoParent; n = m_nodes[n].parent) cache_clear(n);
}

void Tree::compute(NodeId root, Size<AvailableSpace> available) {
  compute_root_layout(*this, root, available);
}

std::uint32_t Tree::child_count(NodeId node) const {
  return static_cast<std::uint32_t>(m_nodes[node].children.size());
}

NodeId Tree::child(NodeId node, std::uint32_t index) const {
  return m_nodes[node].children[index];
}

const Style& Tree::style(NodeId node, Style&) const {
  return m_nodes[node].style;
}

std::optional<LayoutOutput> Tree::cache_get(NodeId node, const LayoutInput& input) {
  const Node& n = m_nodes[node];
  if (input.run_mode == RunMode::hidden_layout) return std::nullopt;
  // A full layout is answered from its own entry alone, never from a measuring slot.
  if (input.run_mode == RunMode::perform_layout) {
    if (n.final_layout && same_request(n.final_layout->input, input)) return n.final_layout->output;
    return std::nullopt;
  }
  for (std::uint8_t i = 0; i < n.used; ++i)
    if (same_request(n.slots[i].input, input)) return n.slots[i].output;
  return std::nullopt;
}

void Tree::cache_store(NodeId node, const LayoutInput& input, const LayoutOutput& output) {
  Node& n = m_nodes[node];
  if (input.run_mode == RunMode::hidden_layout) return;
  if (input.run_mode == RunMode::perform_layout) {
    n.final_layout = Entry{input, output};
    return;
  }
  // Once all slots are filled, next wraps round and the oldest entry is overwritten.
  n.slots[n.next] = Entry{input, output};
  n.next = static_cast<std::uint8_t>((n.next + 1) % kSlots);
  if (n.used < kSlots) ++n.used;
}

void Tree::cache_clear(NodeId node) {
  Node& n = m_nodes[node];
  n.final_layout.reset();
  // Old entries stay in the slots, but cache_get reads only the first used of them.
  n.used = 0;
  n.next = 0;
}

void Tree::set_unrounded_layout(NodeId node, const Layout& layout) {
  m_nodes[node].layout = layout;
}

bool Tree::is_measured(NodeId node) const {
  return static_cast<bool>(m_nodes[node].measure);
}

Measured Tree::measure(NodeId node, OptSize known, Size<AvailableSpace> available) {
  return m_nodes[node].measure(known, available);
}

void Tree::set_grid_info(NodeId node, GridInfo&& info) {
  m_nodes[node].grid = std::move(info);
  m_nodes[node].has_grid = true;
}

}  // namespace kiv::flex
