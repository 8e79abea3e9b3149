#pragma once
// Escape closes the modal scope that is open: the element that opened it
// decides how (its dismiss handler).

#include "oskel-runtime/window_requests.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// True when a modal scope whose element has a dismiss handler is active:
// the key is taken (a repeat does nothing else), focus is cleared and the
// handler runs with `requests`.
bool dismiss_modal_scope(WindowRuntimeCore& runtime, bool repeat, WindowRequests& requests);

// A Dismiss record: the element keyed so (a modal scope's root a press
// outside it asked to close) loses the focus and its dismiss handler runs.
// False when the element is gone or has no handler; focus then stays.
bool apply_dismiss_record(WindowRuntimeCore& runtime, const std::string& key,
                          WindowRequests& frame);

// After a commit, on the live tree: the last element with a dismiss handler
// that is not leaving and that the scene shows opens the modal scope
// (itself and every later node); none closes it.
void track_modal_scope(WindowRuntimeCore& runtime);

}  // namespace oskel
