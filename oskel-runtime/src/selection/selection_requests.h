#pragma once
// Selection changes the window's code asks for: a byte range of one text,
// every text under an element, or none. A key may name a text in a row
// that is not realised; such rows are searched and kept.

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// With `repaint` the selection is repainted right after and the change
// records that repaint yields are dropped.
void apply_selection_request(WindowRuntimeCore& runtime, const SelectionRequest& request,
                             bool repaint = false);
// Moves the change a record asks for, with its repaint flag, into the
// window's pending slot.
void take_selection_request(WindowSelection& selection, WindowRequests& requests);
// Applies and drops the pending request, if any.
void apply_pending_selection_request(WindowRuntimeCore& runtime);

}  // namespace oskel
