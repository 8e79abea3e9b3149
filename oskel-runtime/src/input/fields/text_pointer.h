#pragma once
// Presses that land in a text field's text (queued by the pointer routing).

#include "oskel-runtime/input_record.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {

// Focuses the field and places its caret at the press; false when the
// field is gone or edits nothing.
bool apply_text_pointer(WindowRuntimeCore& runtime, const input::TextPointer& press,
                        WindowRequests& frame);

}  // namespace oskel
