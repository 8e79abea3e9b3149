#include "commit/commit_carry.h"

#include <utility>

#include "oskel-runtime/layout_pass.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

CommitInput begin_commit_input(WindowRuntimeCore& runtime) {
  CommitInput input;
  input.layout = std::move(runtime.layout);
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

void clear_per_commit_fields(RetainedNode& node) {
  node.text_fit.reset();
  node.rect = {};
  node.window_rect = {};
  node.insets = {};
  node.prop89_active = 0;
  node.prop94_returning = 0;
  node.no_appear = 0;
}

}  // namespace oskel
