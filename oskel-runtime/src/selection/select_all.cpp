/*
 * Stretches the selection over all the text of one scope and remembers that scope by path. An
 * anchor in an unrealised row is tried first, because its kept texts may settle the matter without
 * a live node. Otherwise scope_node picks a live node, and the ends come from
 * virtual_selection_collect or, failing that, from the first and last selectable texts of the
 * root. When select_all returns false, it has stored no new ends.
 */
#include "oskel-runtime/select_all.h"

#include "oskel-runtime/hit_test.h"
#include "oskel-runtime/input_trace.h"
#include "oskel-runtime/selected_text.h"
#include "selection/select_through_rows.h"
#include "selection/text_selection.h"
#include "selection/virtual_selection.h"

namespace oskel {
namespace {

// The index is compared with the live count before the node is read, so a stale index gives false.
bool plain_selectable(const WindowRuntimeCore& runtime, uint32_t node) {
  return node < runtime.tree.live_node_count && node_is_selectable(runtime.tree.nodes[node]) &&
         !node_excluded(runtime, node);
}

// A node's root: its nearest selection root, or itself without one.
uint32_t root_or_self(const WindowRuntimeCore& runtime, uint32_t node) {
  return selection_root_of(runtime, node).value_or(node);
}

bool is_root(const WindowRuntimeCore& runtime, uint32_t node) {
  const RetainedNode& n = runtime.tree.nodes[node];
  return n.props && n.props->selection_root;
}

void trace_select_all(WindowRuntimeCore& runtime, const std::string& scope) {
  if (runtime.hub.trace.trace_on) trace_input_format(runtime.hub.trace, "select all {}", scope);
}

// An anchor in a row that is not realised: without a root the row text is
// the whole scope; with a root that is not realised either, the row's kept
// texts in that root are. None: the root is live and scopes as a node.
std::optional<bool> select_all_from_row(WindowRuntimeCore& runtime, SelectionPoint anchor) {
  const std::optional<std::string> root = selection_root_of_point(runtime, anchor);
  if (!root) {
    const std::string key = selection_point_key(runtime, anchor);
    store_selection_points(runtime, anchor, anchor);
    trace_select_all(runtime, key);
    return true;
  }
  if (live_node_index_by_key(runtime, *root)) return std::nullopt;
  const std::vector<VirtualRowText>& kept =
      list_at_position(runtime, anchor.first).second->kept_row_texts;
  std::optional<SelectionPoint> first, last;
  // The kept texts are not taken to be in document order, so both extremes are tracked by order
  // key. With keys 7, 3, 5 the first end is index 1 and the last is index 0.
  for (uint64_t i = 0; i < kept.size(); ++i) {
    if (kept[i].root_path != root) continue;
    const SelectionPoint p = SelectionPoint::at_row_text(anchor.first, i);
    const PointOrderKey at = selection_point_order_key(runtime, p);
    if (!first || at < selection_point_order_key(runtime, *first)) first = p;
    if (!last || at > selection_point_order_key(runtime, *last)) last = p;
  }
  // False, not none: the root is not live, so select_all stops here instead of looking for a scope
  // node.
  if (!first) return false;
  store_selection_points(runtime, *first, *last);
  trace_select_all(runtime, *root);
  return true;
}

// Candidates in order: the root of a live anchor, the live root of a row text, the remembered
// scope, and last the one root that all selectable texts share.
std::optional<uint32_t> scope_node(const WindowRuntimeCore& runtime, SelectionPoint anchor) {
  if (anchor.is_node()) return root_or_self(runtime, anchor.node());
  if (anchor.kind == SelectionPoint::Kind::row_text) {
    if (const auto root = selection_root_of_point(runtime, anchor))
      return live_node_index_by_key(runtime, *root);
  }
  const SelectionState& s = runtime.selection.state;
  if (s.scope_path) {
    if (const auto m = live_node_index_by_key(runtime, *s.scope_path)) {
      // The remembered scope counts only while it still holds selectable text; otherwise the
      // search below decides.
      if ((is_root(runtime, *m) && !selectable_nodes_in_root(runtime, *m).empty()) ||
          plain_selectable(runtime, *m))
        return m;
    }
  }
  std::optional<uint32_t> m;
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(runtime.tree.nodes.size()),
                                            runtime.tree.live_node_count);
  for (uint32_t i = 0; i < count; ++i) {
    if (!plain_selectable(runtime, i)) continue;
    const uint32_t root = root_or_self(runtime, i);
    // Roots 4, 4 give 4, while 4 then 9 give none. A text without a root stands as its own, so two
    // such texts also give none.
    if (!m) {
      m = root;
    } else if (*m != root) {
      return std::nullopt;  // texts under different roots: no single scope
    }
  }
  return m;
}

}  // namespace

bool select_all(WindowRuntimeCore& runtime) {
  const SelectionPoint anchor = resolve_selection_anchor(runtime);
  if (anchor.kind == SelectionPoint::Kind::row_text) {
    if (const auto done = select_all_from_row(runtime, anchor)) return *done;
  }
  const auto m = scope_node(runtime, anchor);
  if (!m) return false;
  const std::string scope = runtime.tree.nodes[*m].path;
  // Tried before the live nodes, which alone would miss texts in rows that are not realised.
  if (const auto ends = virtual_selection_collect(runtime, *m)) {
    store_selection_points(runtime, ends->first, ends->second);
  } else {
    // A scope that is a single text without a root keeps both ends on itself.
    uint32_t first = *m, last = *m;
    if (is_root(runtime, *m)) {
      const std::vector<uint32_t> texts = selectable_nodes_in_root(runtime, *m);
      if (texts.empty()) return false;
      first = texts.front();
      last = texts.back();
    } else if (!plain_selectable(runtime, *m)) {
      return false;
    }
    store_selection_points(runtime, SelectionPoint::at_node(first), SelectionPoint::at_node(last));
  }
  // Lets a later select-all without a usable anchor come back to this scope.
  runtime.selection.state.scope_path = scope;
  trace_select_all(runtime, scope);
  return true;
}

}  // namespace oskel
