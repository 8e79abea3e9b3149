#pragma once
// Fold holds: a row of a virtual stack that folds away while its element
// leaves stays in the scene until its exit (or its scale) is over, even
// where nobody sees it, so a later commit still finds it folding and the
// rows below close its gap smoothly instead of jumping.

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Holds `node`, folding from `extent` in `stack` since `since` (frame
// clock); a node held already is held again from now.
void add_fold_hold(FoldHolds& holds, NodeId node, NodeId stack, double extent, double since);

// Whether the fold-hold list names `node`.
bool fold_hold_lists(const FoldHolds& holds, NodeId node);

// After a prune: only entries whose node is still in the list stay (none
// when the list is empty).
void prune_fold_holds(WindowRuntimeCore& runtime);

// Keeps the entries whose node still scales or leaves; true when some went,
// so the paint order must be built again.
bool keep_fold_holds(WindowRuntimeCore& runtime);

}  // namespace oskel
