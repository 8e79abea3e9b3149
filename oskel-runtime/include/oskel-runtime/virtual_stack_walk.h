#pragma once
// The commit's two steps around layout for virtual stacks. Before layout,
// `prepare_virtual_stacks` walks the freshly built element tree, brings each
// stack's rows into its list state (renaming duplicate keys), keeps the
// scroll position anchored to a row while rows change, chooses the window
// of rows to realise and makes the stack's children exactly those rows,
// with padding standing in for the others. After layout,
// `virtual_rows_measure` records the realised rows' heights and says
// whether some list's rows no longer cover its viewport, so that the commit
// lays out again.

#include <cstdint>

#include "oskel-runtime/window_runtime.h"
#include "oskel/element.h"

namespace oskel {

// The layout pass from which a commit stops repeating: a list still not
// covering its viewport then keeps the rows it has.
inline constexpr uint32_t kLastLayoutPass = 9;

void prepare_virtual_stacks(WindowRuntimeCore& runtime, Element& root);

// Records heights, the viewports' heights and the lists' tops from `nodes`
// (the pass's fresh nodes), shifts unpinned offsets by their anchor's
// movement; true when another layout pass is needed.
bool virtual_rows_measure(WindowRuntimeCore& runtime, const NodeList& nodes);

}  // namespace oskel
