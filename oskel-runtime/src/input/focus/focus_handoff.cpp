/*
 * Picks the element that takes over focus when the one holding it has left the tree, and moves
 * focus to a group's default member. The handoff reads two node lists: the old one tells which
 * element left and what it enclosed, the runtime's current one where its successor is. It returns
 * just a path, which repair_focus passes on to claim_field_focus. The group step calls
 * focus_element itself, and its candidate test reads the modal scope mask, so track_modal_scope
 * has to run before it.
 */
#include "input/focus/focus_handoff.h"

#include "commit/element_path.h"
#include "oskel-runtime/focus.h"
#include "oskel-runtime/focus_order.h"
#include "oskel/edit_binding.h"

namespace oskel {

namespace {

const FocusFlags& flags_of(const RetainedNode& node) {
  static const FocusFlags kNone;
  return node.callbacks ? node.callbacks->focus_flags : kNone;
}

// A childless, sizeless leaf that is no field and cannot take focus marks a
// place rather than holding anything: its parent stands for it.
bool is_bare_leaf(const NodeList& old, uint32_t p) {
  const RetainedNode& node = old[p];
  // Relies on a node's first child sitting directly after it in the list.
  const bool has_children = p + 1 < old.size() && old[p + 1].parent == p;
  return !has_children && !flags_of(node).focusable && !node.edit_binding && node.rect[2] == 0 &&
         node.rect[3] == 0;
}

std::string_view path_of_id(const NodeList& nodes, NodeId id) {
  for (const RetainedNode& node : nodes)
    if (!node.taken && node.node_id == id) return node.path;
  return {};
}

std::optional<std::string> successor_target(const NodeList& nodes, std::string_view key) {
  const RetainedNode* successor = nullptr;
  for (const RetainedNode& node : nodes) {
    if (!node.taken && node.key == key) {
      successor = &node;
      break;
    }
  }
  if (!successor) return std::nullopt;
  std::optional<uint32_t> first;
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    if (!subtree_focus_candidate(nodes, successor->path, i)) continue;
    // A group default ends the search even when a plain candidate came earlier: with candidates 4,
    // 6 and 9 where only 9 is a default, the result is 9; with no default it is 4.
    if (flags_of(nodes[i]).group_default) return nodes[i].path;
    if (!first) first = i;
  }
  if (!first) return std::nullopt;
  return nodes[*first].path;
}

}  // namespace

std::optional<std::string> focus_handoff_target(const WindowRuntimeCore& runtime,
                                                const NodeList& old, uint32_t old_live) {
  const std::optional<std::string>& reference =
      runtime.focus.focused_path ? runtime.focus.focused_path : runtime.focus.last_focused_path;
  if (!reference) return std::nullopt;
  const uint32_t live = std::min<uint32_t>(old_live, static_cast<uint32_t>(old.size()));
  for (uint32_t p = live; p-- > 0;) {
    const RetainedNode& node = old[p];
    if (node.taken || !node.callbacks || !node.callbacks->focus_successor) continue;
    // A path found in the current tree means the element is not gone, even if a different node
    // carries it now.
    if (first_node_with_path(runtime.tree.nodes, node.path)) continue;
    std::string_view holder = node.path;
    if (is_bare_leaf(old, p)) {
      if (!node.parent) continue;
      // A parent the new tree took over gave its path away with it.
      const RetainedNode& parent = old[*node.parent];
      holder = parent.path.empty() ? path_of_id(runtime.tree.nodes, parent.node_id) : parent.path;
    }
    if (holder.empty() || !path_is_inside(*reference, holder)) continue;
    // A successor that is absent or holds no candidate does not end the walk; an earlier node may
    // still hand focus over.
    if (auto target = successor_target(runtime.tree.nodes, *node.callbacks->focus_successor))
      return target;
  }
  return std::nullopt;
}

void follow_group_default(WindowRuntimeCore& runtime) {
  if (!runtime.focus.focused_path) return;
  const auto focused = node_by_key(runtime, *runtime.focus.focused_path);
  if (!focused) return;
  const RetainedNode& node = runtime.tree.nodes[*focused];
  if (node.edit_binding || flags_of(node).group_default) return;
  const auto group = focus_group_of(runtime.tree.nodes, *focused);
  if (!group || !flags_of(runtime.tree.nodes[*group]).group_follows_default) return;
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    if (!flags_of(runtime.tree.nodes[i]).group_default) continue;
    // The nearest enclosing group must match, so a default inside a nested group is passed over.
    if (focus_group_of(runtime.tree.nodes, i) != group || !is_focus_candidate(runtime, i)) continue;
    focus_element(runtime, runtime.tree.nodes[i].path);
    return;
  }
}

}  // namespace oskel
