/*
 * Moves a window's storage into the input of a new commit and carries retained records and their
 * reads across commits. Buffers are moved out and cleared, so their capacity can be used again.
 */
#include "commit/commit_carry.h"

#include <algorithm>
#include <utility>

#include "oskel-runtime/layout_pass.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

CommitInput begin_commit_input(WindowRuntimeCore& runtime) {
  CommitInput input;
  input.layout = std::move(runtime.layout);
  // The runtime gets a new store at once, so that it does not keep a moved-from one while the
  // commit runs.
  runtime.layout = layout_store_new(0);
  layout_store_begin_pass(input.layout);
  input.nodes = std::move(runtime.tree.spare_nodes);
  input.nodes.clear();
  input.moved_paths = std::move(runtime.tree.memo.moved_buffer);
  input.moved_paths.clear();
  input.reuse_runs = std::move(runtime.tree.memo.ranges_buffer);
  input.reuse_runs.clear();
  input.memo_entries = std::move(runtime.tree.memo.entries_buffer);
  input.memo_entries.clear();
  return input;
}

void add_replayed_reads(std::vector<KeyedEntry>& entries, const std::vector<MemoRead>& reads) {
  for (const MemoRead& read : reads) {
    // Reads of other kinds add no entry.
    if (read.kind == MemoReadKind::named_shape) {
      keyed_entry_upsert(entries, typed_read_entry<SizeComparer>(read.key, {}));
    } else if (read.kind == MemoReadKind::keyed_value) {
      KeyedEntry entry;
      entry.key = read.key;
      keyed_entry_upsert(entries, std::move(entry));
    }
  }
}

void clear_per_commit_fields(RetainedNode& node) {
  node.text_fit.reset();
  node.rect = {};
  node.window_rect = {};
  node.insets = {};
  node.prop89_active = 0;
  node.prop94_returning = 0;
  node.no_appear = 0;
  node.remounted = 0;
}

void return_records_in_place(NodeList& current, NodeList& built) {
  const size_t n = std::min(current.size(), built.size());
  for (size_t i = 0; i < n; ++i) {
    RetainedNode& place = current[i];
    // Records pair up by index, so a place is refilled only if it is a tombstone and the live
    // record opposite has its NodeId. The swap leaves the tombstone in `built`.
    if (!place.taken || built[i].taken || built[i].node_id != place.node_id) continue;
    RetainedNode& node = built[i];
    node.parent = place.parent;
    node.rect = place.rect;
    node.window_rect = place.window_rect;
    node.insets = place.insets;
    node.taken = 0;
    std::swap(place, node);
  }
}

}  // namespace oskel
