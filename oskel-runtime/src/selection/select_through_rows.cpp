/*
 * Finds the first and last selectable texts under an element that holds a virtual list, whether or
 * not their rows have live nodes. The first usable list splits the search into the nodes before
 * it, its rows, and the nodes after it. Live rows are searched by node path, while row_end fetches
 * the texts of an unrealised row, keeps that row and resolves the chosen text to a point. The
 * start is found first because its root may fix the root that the end must share.
 */
#include "selection/select_through_rows.h"

#include "commit/element_path.h"
#include "oskel-runtime/hit_test.h"
#include "selection/text_selection.h"
#include "virtual/kept_rows.h"

namespace oskel {
namespace {

// Relies on parents having lower indices than their children, so the climb can stop early. With
// parents 9 to 6 to 2 and ancestor 4 it stops at 2 and gives false. A node is within itself.
bool within(const WindowRuntimeCore& runtime, uint32_t node, uint32_t ancestor) {
  std::optional<uint32_t> up = node;
  while (up && *up > ancestor) up = runtime.tree.nodes[*up].parent;
  return up == ancestor;
}

bool is_root(const WindowRuntimeCore& runtime, uint32_t node) {
  const RetainedNode& n = runtime.tree.nodes[node];
  return n.props && n.props->selection_root;
}

// With a root given, the node's own selection root must be that very one, so texts of a root
// nested inside it are left out.
bool selectable_here(const WindowRuntimeCore& runtime, uint32_t node,
                     std::optional<uint32_t> root) {
  if (!node_is_selectable(runtime.tree.nodes[node]) || node_excluded(runtime, node)) return false;
  return !root || selection_root_of(runtime, node) == root;
}

bool on_row(const std::string& path, const std::string& row_path) {
  return path == row_path || path_is_below(path, row_path);
}

// The first or last record of an unrealised row in the root, kept and
// resolved; none when the row has no such text or it does not resolve.
std::optional<SelectionPoint> row_end(WindowRuntimeCore& runtime, const std::string& list_path,
                                      size_t row, const std::optional<std::string>& root_path,
                                      bool last, bool& failed) {
  std::vector<VirtualRowText> texts;
  live_list_row(runtime, list_path, row, texts);
  const VirtualRowText* pick = nullptr;
  // For the first end the loop stops at the first match; for the last end it runs on and the final
  // match stays.
  for (const VirtualRowText& r : texts) {
    if (root_path && r.root_path != root_path) continue;
    pick = &r;
    if (!last) break;
  }
  if (!pick) return std::nullopt;
  // The row is kept before its path is resolved to a point. A path that does not resolve sets
  // `failed`, which stops the row search, whereas a row without a text just lets it move on.
  virtual_list_keep_row(runtime, list_path, row);
  const SelectionPoint p = resolve_stored_end(runtime, pick->path, std::nullopt);
  if (!p.valid()) {
    failed = true;
    return std::nullopt;
  }
  return p;
}

}  // namespace

std::optional<std::pair<SelectionPoint, SelectionPoint>> virtual_selection_collect(
    WindowRuntimeCore& runtime, uint32_t n) {
  const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(runtime.tree.nodes.size()),
                                            runtime.tree.live_node_count);
  std::optional<uint32_t> list;
  // The scan ends at the first index outside n, which needs a subtree to be one unbroken run of
  // indices. Lists without keys or marked to be skipped are passed over.
  for (uint32_t i = n; i < count && within(runtime, i, n); ++i) {
    const auto at = runtime.scroll.virtual_lists.find(runtime.tree.nodes[i].path);
    if (at != runtime.scroll.virtual_lists.end() && !at->second.keys.empty() &&
        !at->second.selection_skip) {
      list = i;
      break;
    }
  }
  if (!list) return std::nullopt;
  const std::string list_path = runtime.tree.nodes[*list].path;
  // Rows are looked up by the list's path from here on, so the path must lead back to this same
  // node.
  if (live_node_index_by_key(runtime, list_path) != list) return std::nullopt;
  std::optional<uint32_t> root =
      is_root(runtime, n) ? std::optional(n) : selection_root_of(runtime, n);
  // Read on each call, since `root` may be filled in between the two searches.
  auto root_path = [&]() -> std::optional<std::string> {
    if (!root) return std::nullopt;
    return runtime.tree.nodes[*root].path;
  };
  uint32_t after = *list + 1;
  while (after < count && within(runtime, after, *list)) ++after;
  // Looked up afresh on each use instead of held, because row_end works on the mutable runtime in
  // between.
  auto rows = [&]() -> const VirtualListState& {
    return runtime.scroll.virtual_lists.at(list_path);
  };
  // Half open: with first 10 and last 14, rows 10 to 13 have live nodes.
  auto realised = [&](size_t row) { return rows().first <= row && row < rows().last; };

  // The start: before the list, else in its first row that has a text.
  std::optional<SelectionPoint> start;
  for (uint32_t i = n; i < *list && !start; ++i)
    if (within(runtime, i, n) && selectable_here(runtime, i, root))
      start = SelectionPoint::at_node(i);
  bool failed = false;
  for (size_t row = 0; !start && !failed && row < rows().keys.size(); ++row) {
    if (!realised(row)) {
      start = row_end(runtime, list_path, row, root_path(), false, failed);
      continue;
    }
    const std::string row_path = list_path + "/" + rows().keys[row];
    for (uint32_t i = *list + 1; i < after && !start; ++i)
      if (on_row(runtime.tree.nodes[i].path, row_path) && selectable_here(runtime, i, root))
        start = SelectionPoint::at_node(i);
  }
  if (!start) return std::nullopt;
  // A start without a root is selected alone, so it serves as both ends, and so does one whose
  // root is not live. Otherwise its root now limits the search for the end.
  if (!root) {
    const auto own = selection_root_of_point(runtime, *start);
    if (!own) return std::pair{*start, *start};
    root = live_node_index_by_key(runtime, *own);
    if (!root) return std::pair{*start, *start};
  }

  // The end: after the list, else in its last row that has a text.
  std::optional<SelectionPoint> end;
  // No early stop: the last match in index order is the end.
  for (uint32_t i = after; i < count && within(runtime, i, n); ++i)
    if (selectable_here(runtime, i, root)) end = SelectionPoint::at_node(i);
  // The test comes before the decrement, so three keys visit rows 2, 1 and 0, and an empty list
  // visits none.
  for (size_t row = rows().keys.size(); !end && !failed && row-- > 0;) {
    if (!realised(row)) {
      end = row_end(runtime, list_path, row, root_path(), true, failed);
      continue;
    }
    const std::string row_path = list_path + "/" + rows().keys[row];
    for (uint32_t i = *list + 1; i < after; ++i)
      if (on_row(runtime.tree.nodes[i].path, row_path) && selectable_here(runtime, i, root))
        end = SelectionPoint::at_node(i);
  }
  if (!end || failed) return std::nullopt;
  return std::pair{*start, *end};
}

}  // namespace oskel
