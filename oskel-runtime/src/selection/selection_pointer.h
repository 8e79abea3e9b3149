#pragma once
// The pointer's side of the text selection: a press on selectable text
// counts clicks and selects the character, word or line under it (Shift
// extends instead), motion while the press is held moves the selection's
// focus, and the release ends the drag.

#include <optional>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The topmost live selectable text under a window point.
std::optional<uint32_t> selectable_text_at(const WindowRuntimeCore& runtime, float x, float y);

// A primary press at (x, y) at time `now`; `target` is the element the
// press goes to, if any. A press on selectable text starts (or extends) a
// selection and returns true; a press elsewhere clears it unless the
// target keeps the selection.
bool selection_press(WindowRuntimeCore& runtime, float x, float y, double now,
                     std::optional<uint32_t> target);

// Motion while a selection drag is held: the focus follows the pointer.
void selection_drag(WindowRuntimeCore& runtime, float x, float y);

// The release ends the drag; the selection stays. True when the drag,
// having moved past the click slop, left a selection: selected ranges, or
// ends that differ (other texts or rows outside the realised window).
bool selection_release(WindowRuntimeCore& runtime, bool moved_past_slop);

// The selection menu of a secondary click on selectable text: its "Copy"
// copies the selection, the word under the pointer first when the pointer
// is outside the selection.
void open_selection_menu(WindowRuntimeCore& runtime, uint32_t node, float x, float y);

}  // namespace oskel
