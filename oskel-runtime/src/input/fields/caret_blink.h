#pragma once
// The text caret's blink, as GTK and Qt fields blink on Linux: shown for
// 0.6 s, hidden for 0.6 s, and steady again after 10 s without an edit or a
// move. The phase starts over whenever the caret moves, the field changes or
// the text is edited. Only a focused window with a focused field blinks, so
// the blink asks for frames only then.

#include <optional>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

inline constexpr double kCaretBlinkHalfPeriod = 0.6;  // seconds shown, then hidden
inline constexpr double kCaretBlinkTimeout = 10.0;    // seconds of blinking before it holds

// Whether a caret whose phase began at `since` shows at `now`.
bool caret_blink_visible(double since, double now);

// When that caret next turns on or off; none once it holds steady.
std::optional<double> caret_blink_next_change(double since, double now);

// The frame's blink step, after the caret record is up to date: restarts the
// phase for a new or moved caret, decides `caret_blink.shown`, and wakes the
// window for the next change while a focused window shows a caret.
void caret_blink_step(WindowRuntimeCore& runtime);

}  // namespace oskel
