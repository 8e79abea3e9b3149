#pragma once
// What every commit that carries records over starts from: the view build,
// memo reuse and remount fill the same input and clear the same fields.

#include <vector>

#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/retained_node.h"
#include "oskel-runtime/view_context.h"
#include "oskel/memo.h"

namespace oskel {

struct WindowRuntimeCore;

// A commit's input before anything is built into it: the window's layout
// store (begun for a new pass), its spare node list and memo buffers, all
// emptied with their storage kept.
CommitInput begin_commit_input(WindowRuntimeCore& runtime);

// Reused memoised regions did not read again: their reads join `entries` as
// reads of this build.
void add_replayed_reads(std::vector<KeyedEntry>& entries, const std::vector<MemoRead>& reads);

// Clears what the layout and the apply pass fill in anew on a record carried
// into the next commit.
void clear_per_commit_fields(RetainedNode& node);

// Puts every record a relayout took back at the place it left in `current`
// (the tombstone there keeps its NodeId), with the boxes it had there; a
// relayout keeps the node order, and its reuse spans name only the
// subtrees it carried untouched.
void return_records_in_place(NodeList& current, NodeList& built);

}  // namespace oskel
