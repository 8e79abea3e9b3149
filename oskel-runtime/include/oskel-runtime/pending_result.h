#pragma once
// The window's one-answer slot: a file dialog's answer waits here until the
// window's next frame turns it into an input record, so the answer is heard
// by the frame's input step like any other input and never in between.

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Holds the answer for the next frame. An answer already waiting goes to the
// input queue first, so neither is lost.
void hold_pending_result(WindowRuntimeCore& runtime, input::FileDialogAnswer answer);

// Moves the waiting answer, if any, to the input queue, stamped with the
// current input time; the slot is empty afterwards.
void queue_pending_result_event(WindowRuntimeCore& runtime);

}  // namespace oskel
