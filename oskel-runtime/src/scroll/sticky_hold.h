#pragma once
// Sticky entries after a paint build: each entry holds its element the
// same distance below its viewport's top as when it was painted, so rows
// that grow or fold above it do not move what the user reads. The paint
// phase corrects the offsets, lets go of the entries folds have covered,
// and drops entries once nothing in their viewport moves.

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// At most this many builds follow the first one to settle held content.
inline constexpr int kStickyHoldPasses = 3;

// Lets go of the entries whose folding row has almost folded away.
void release_fold_anchors(WindowRuntimeCore& runtime);

// Moves each held element's viewport so that the element paints where its
// entry holds it; entries that cannot be held (the offset ran into an end)
// go. True when an offset changed, so the paint list must be built again.
bool correct_sticky_entries(WindowRuntimeCore& runtime);

// Once their viewport's content is at rest the entries are done.
void drop_settled_sticky_entries(WindowRuntimeCore& runtime);

}  // namespace oskel
