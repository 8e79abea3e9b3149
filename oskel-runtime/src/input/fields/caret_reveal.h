#pragma once
// A focused text field inside scroll viewports keeps its caret in view: when
// typing, a key or a press moves the caret (or the text under it), the
// nearest viewport around the field on each axis scrolls just far enough to
// show the caret with the viewport's reveal margin around it. Scrolling
// alone (the wheel, a scroll bar) never pulls the view back to the caret.

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Whether the caret asks to be shown: true once each time the focused
// field's caret, selection or text changed since the caret was last shown.
bool take_caret_reveal_request(WindowRuntimeCore& runtime);

// Scrolls the nearest vertical, then the nearest horizontal viewport around
// the focused field (the field itself included) to show its caret. True
// when an offset changed.
bool reveal_caret(WindowRuntimeCore& runtime);

}  // namespace oskel
