#pragma once
// The retained tree a window keeps between commits: its nodes and their
// identities, the memo table, what the last commit summed up for the paint
// phase, and what the next commit has to do.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/key_index.h"
#include "oskel-runtime/node_id_map.h"
#include "oskel-runtime/path_id_map.h"
#include "oskel-runtime/retained_node.h"
#include "oskel/memo.h"

namespace oskel {

// A stretch of reused nodes whose motion needs no work: `length` nodes from
// `new_start` in the new list, matching those from `old_start` in the last.
struct ReusePair {
  uint64_t new_start = 0;
  uint64_t old_start = 0;
  uint64_t length = 0;
};

// What the row pass of virtual stacks works in, one stack at a time (`live`
// for the whole pass). `order` is the buffer the next merged row order is
// built in: the order a stack had before becomes the buffer for the next.
struct RowPassScratch {
  std::vector<uint32_t> rows;  // the stack's row indices in the new list
  NodeIdMap row_positions;     // row id -> position among `rows`
  std::vector<NodeId> order;   // the merged order being built
  NodeIdMap in_order;          // ids already in `order`
  std::vector<std::pair<NodeId, float>> folds;
  std::vector<std::pair<uint32_t, uint8_t>> growing;
  std::vector<std::pair<uint32_t, NodeId>> stayed;  // (old position, id) in merged order
  std::vector<std::pair<uint32_t, NodeId>> by_old;  // the same sorted by old position
  std::vector<float> old_tops;                      // per entry of `by_old`
  NodeIdMap old_positions;                          // id -> position in the old order
  NodeIdMap live;                                   // the stacks of the new list
  std::vector<std::optional<uint32_t>> reveal_viewports;
};

// The commit's temporary buffers, kept between commits so that a steady-state
// commit allocates nothing for them.
struct CommitScratch {
  std::vector<uint8_t> mask_a;
  std::vector<uint8_t> mask_b;
  std::vector<uint8_t> came_in;  // per node, for the commit's motion pass
  std::vector<uint32_t> indices;
  std::vector<NodeId> ids;
  std::vector<float> rates;            // the motion rate of every node, as handed to the store
  std::vector<ReusePair> reuse_pairs;  // in new-list order, without overlaps
  std::vector<uint8_t> relayout_mask;  // per node of a relayout, 1 = counts as changed
  // The last paint's cull mask of the list a commit replaces, made at the
  // commit's first question (see commit_hidden_mask).
  std::vector<uint8_t> hidden;
  bool hidden_made = false;
  RowPassScratch row_pass;
  // The index the reads of a built tree that is not yet the window's go
  // through: the window's own stays valid for the tree it was built for.
  KeyIndex built_tree_index;
};

// Where the last commit left a memoised subtree in its node list.
struct MemoTableEntry {
  uint32_t start = 0;
  uint32_t count = 0;
  NodeId first_id = 0;
  NodeId last_id = 0;
  Rc<TransitionCurves> curves;
  MemoContext context;
};

struct MemoState {
  std::unordered_map<uint64_t, MemoTableEntry> table;  // by memo id
  uint32_t live_count = 0;  // the live node count of the commit that made the table
  std::vector<MemoEntry> entries_buffer;
  std::vector<ReusedRange> ranges_buffer;
  std::vector<std::pair<uint32_t, uint32_t>> moved_buffer;
  std::string path_buffer;
};

struct TreeState {
  NodeList nodes;
  // The live nodes come first; the ones after them left the tree and stay
  // until their exit animation has played (leaving_nodes.h).
  uint32_t live_node_count = UINT32_MAX;
  // How many nodes the last layout pass laid out: a commit that skips the
  // view lays out again only a tree of that size.
  uint32_t laid_out_count = 0;
  NodeList spare_nodes;
  PathIdMap path_ids;
  NodeId id_counter = 1;
  NodeIdMap id_to_index;
  MemoState memo;
  CommitRecord commit_record;
  CommitScratch commit_scratch;
  KeyIndex key_index;
  uint64_t tree_generation = 0;
  std::vector<uint32_t> paint_order;  // empty: list order
  // The secret fields the list shows in clear, noted as it came in.
  std::vector<NodeId> secrets_in_clear;
  // What the tree holds, summed up at every commit for the paint phase.
  bool sticky_layers = false;
  bool top_layer_any = false;
  bool summary_a = false;
  bool summary_b = false;
  bool image_ratio_any = false;
  // The pictures that changed their proportions this frame.
  std::vector<NodeId> image_ratio_changed;
  float built_scale = 0;
  uint8_t built_appearance = 2;  // the appearance of the last commit; 2 before the first
  uint64_t commit_serial = 0;
  // The memo generation the first build of the commit in progress counts;
  // memoised regions no build of it used go once it has been applied.
  uint64_t memo_commit_serial = 0;
  uint64_t commit_serial_copy = 0;
  CommitWhy commit_why;
  CommitWhy pass_why;
  uint8_t caret_check = 0;
  uint8_t dirty = 0;       // the state changed: the next commit builds the view
  uint8_t relayout = 0;    // only the layout may have changed
  uint8_t view_reset = 0;  // a reset the next view build takes
  // Set by the frame before a commit that may reuse the last view; never
  // before the first commit.
  uint8_t may_skip_view = 0;
  // Set by the frame for its main commit when no state, layout record,
  // commit or settle request caused it: the commit follows only what the
  // last paint read back or what a list's viewport now shows.
  uint8_t quiet_commit = 0;
  // Present when the window collects commit warnings (tooling, tests).
  std::optional<std::vector<std::string>> commit_warnings;
};

}  // namespace oskel
