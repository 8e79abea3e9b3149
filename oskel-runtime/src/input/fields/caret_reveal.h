#pragma once
// A focused text field inside a scroll viewport keeps its caret in view: when
// typing, a key or a press moves the caret (or the text under it), the
// nearest vertical viewport around the field scrolls just far enough to show
// the caret's line. Scrolling alone (the wheel, a scroll bar) never pulls the
// view back to the caret.

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Room kept between the caret's line and the viewport's edge.
inline constexpr float kCaretRevealMargin = 8.0f;

// The frame's step after scrolling moved: true when a viewport moved.
bool keep_caret_in_view(WindowRuntimeCore& runtime);

}  // namespace oskel
