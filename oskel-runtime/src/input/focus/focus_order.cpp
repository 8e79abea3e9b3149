/*
 * Decides which nodes can take keyboard focus and in what order Tab visits them. Eligibility is
 * built in layers: node_is_focusable asks whether the element accepts focus at all, node_can_focus
 * whether it is shown, takes input and lies inside the open modal scope, and is_focus_candidate
 * joins the two. focus_order gathers the candidates, reduces each focus group to one stop and
 * sorts the result. The modal check reads the scope start and mask set by track_modal_scope, so it
 * is just as current as that function's last run.
 */
#include "oskel-runtime/focus_order.h"

#include <algorithm>
#include <climits>

#include "commit/element_path.h"
#include "oskel-runtime/exit_mask.h"
#include "oskel/edit_binding.h"

namespace oskel {

namespace {

const FocusFlags& flags_of(const RetainedNode& node) {
  static const FocusFlags kNone;
  return node.callbacks ? node.callbacks->focus_flags : kNone;
}

int32_t tab_index_of(const RetainedNode& node) {
  return node.callbacks ? node.callbacks->tab_index : 0;
}

// Positive Tab indices first, ascending; then the rest in node order.
void sort_in_tab_order(const NodeList& nodes, std::vector<uint32_t>& order) {
  auto sort_key = [&](uint32_t i) {
    int32_t t = tab_index_of(nodes[i]);
    // Zero and negative indices share INT32_MAX and fall back to node order, which also settles
    // ties. Nodes 1, 5 and 9 with indices 0, 2 and 1 sort as 9, 5, 1.
    return std::pair{t > 0 ? t : INT32_MAX, i};
  };
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return sort_key(a) < sort_key(b); });
}

}  // namespace

bool node_is_focusable(const RetainedNode& node) {
  // A text field counts without the focusable flag, provided its binding has an accessor.
  return flags_of(node).focusable || (node.edit_binding && node.edit_binding->accessor);
}

bool node_can_focus(const WindowRuntimeCore& runtime, uint32_t index) {
  const RetainedNode& node = runtime.tree.nodes[index];
  if (node.taken || node.inert) return false;
  // Of the ancestors just the opacity matters: one fully transparent ancestor rules the node out,
  // while an ancestor without size does not.
  for (auto up = node.parent; up; up = runtime.tree.nodes[*up].parent)
    if (!(runtime.tree.nodes[*up].appearance.opacity > 0)) return false;
  if (runtime.focus.modal_scope_start &&
      (index >= runtime.focus.modal_scope_mask.size() || !runtime.focus.modal_scope_mask[index]))
    return false;
  if (is_in_exiting_subtree(runtime, index)) return false;
  return node.appearance.opacity > 0 && node.rect[2] > 0 && node.rect[3] > 0;
}

// Works on a bare node list, so it can also test one that is not the runtime's own; modal scope
// and exit state are not considered.
bool node_visible_for_focus(const NodeList& nodes, uint32_t index) {
  const RetainedNode& node = nodes[index];
  if (node.taken || node.inert) return false;
  for (auto up = node.parent; up; up = nodes[*up].parent)
    if (!(nodes[*up].appearance.opacity > 0)) return false;
  return node.appearance.opacity > 0 && node.rect[2] > 0 && node.rect[3] > 0;
}

bool subtree_focus_candidate(const NodeList& nodes, std::string_view path, uint32_t index) {
  return path_is_inside(nodes[index].path, path) && node_visible_for_focus(nodes, index) &&
         node_is_focusable(nodes[index]);
}

bool is_focus_candidate(const WindowRuntimeCore& runtime, uint32_t index) {
  return node_is_focusable(runtime.tree.nodes[index]) && node_can_focus(runtime, index);
}

bool is_composite_kind(const NodeList& nodes, uint32_t index) {
  const std::string_view kind = nodes[index].kind;
  return kind == "list" || kind == "tree" || kind == "grid" || kind == "menu" || kind == "listbox";
}

std::optional<uint32_t> focus_group_of(const NodeList& nodes, uint32_t index) {
  for (auto up = nodes[index].parent; up; up = nodes[*up].parent)
    if (flags_of(nodes[*up]).focus_group) return up;
  return std::nullopt;
}

std::vector<uint32_t> focus_group_members(const WindowRuntimeCore& runtime, uint32_t group) {
  std::vector<uint32_t> members;
  for (uint32_t i = group + 1; i < runtime.tree.nodes.size(); ++i)
    if (is_focus_candidate(runtime, i) && focus_group_of(runtime.tree.nodes, i) == group)
      members.push_back(i);
  return members;
}

std::vector<uint32_t> focus_order(const WindowRuntimeCore& runtime) {
  const NodeList& nodes = runtime.tree.nodes;
  std::vector<uint32_t> collected;
  for (uint32_t i = 0; i < nodes.size(); ++i)
    if (tab_index_of(nodes[i]) >= 0 && is_focus_candidate(runtime, i)) collected.push_back(i);

  std::vector<std::optional<uint32_t>> groups;
  groups.reserve(collected.size());
  for (uint32_t i : collected) groups.push_back(focus_group_of(nodes, i));
  // A group's single stop is the focused member, else its first default, else its first candidate.
  // The fallback is set whenever this is called, because the group number comes from `groups`.
  auto representative = [&](uint32_t group) {
    std::optional<uint32_t> first, fallback;
    for (size_t k = 0; k < collected.size(); ++k) {
      if (groups[k] != group) continue;
      const RetainedNode& n = nodes[collected[k]];
      if (runtime.focus.focused_path && n.path == *runtime.focus.focused_path) return collected[k];
      if (!first && flags_of(n).group_default) first = collected[k];
      if (!fallback) fallback = collected[k];
    }
    return first ? *first : *fallback;
  };
  std::vector<uint32_t> order;
  // With candidates 3, 5, 6 and 8, the last three in one group and 6 its default, the order is 3,
  // 6; while 8 has focus it is 3, 8.
  for (size_t k = 0; k < collected.size(); ++k)
    if (!groups[k] || representative(*groups[k]) == collected[k]) order.push_back(collected[k]);

  sort_in_tab_order(nodes, order);
  return order;
}

// Unlike focus_order, keeps every candidate of a group as its own entry.
std::vector<uint32_t> focus_candidates(const WindowRuntimeCore& runtime) {
  std::vector<uint32_t> candidates;
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i)
    if (tab_index_of(runtime.tree.nodes[i]) >= 0 && is_focus_candidate(runtime, i))
      candidates.push_back(i);
  sort_in_tab_order(runtime.tree.nodes, candidates);
  return candidates;
}

std::optional<uint32_t> live_node_by_path(const WindowRuntimeCore& runtime, std::string_view path) {
  for (uint32_t i = 0; i < runtime.tree.nodes.size(); ++i) {
    const RetainedNode& node = runtime.tree.nodes[i];
    if (node.taken || node.path != path) continue;
    if (!is_in_exiting_subtree(runtime, i)) return i;
  }
  return std::nullopt;
}

}  // namespace oskel
