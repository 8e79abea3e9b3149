#pragma once
// Nodes whose exit animation runs stay in the node list; everything that
// looks for live nodes skips them and their descendants. The paint phase
// rebuilds a per-node cache of that answer once per frame.

#include <cstdint>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Whether node `index` or an ancestor is exiting (scene presence phase 2).
bool is_in_exiting_subtree(const WindowRuntimeCore& runtime, uint32_t index);

// One pass over the list (parents precede children), stamped with the tree
// generation; valid until the list changes.
void rebuild_exit_cache(WindowRuntimeCore& runtime);

}  // namespace oskel
