#pragma once
// What every commit that carries records over starts from: the view build,
// memo reuse and remount fill the same input and clear the same fields.

#include "oskel-runtime/commit_input.h"
#include "oskel-runtime/retained_node.h"

namespace oskel {

struct WindowRuntimeCore;

// A commit's input before anything is built into it: the window's layout
// store (begun for a new pass), its spare node list and memo buffers, all
// emptied with their storage kept.
CommitInput begin_commit_input(WindowRuntimeCore& runtime);

// Clears what the layout and the apply pass fill in anew on a record carried
// into the next commit.
void clear_per_commit_fields(RetainedNode& node);

}  // namespace oskel
