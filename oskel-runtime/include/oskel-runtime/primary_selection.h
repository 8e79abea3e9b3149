#pragma once
// The X PRIMARY selection, as every Linux program keeps it: whatever text is
// selected last (in a text field, or across selectable text) is offered as
// PRIMARY, and a middle-button press in a text field pastes PRIMARY there,
// at the pointer. A secure field's selection is never offered. The requests
// wait in the window's `primary_requests` for the clipboard service.

#include <optional>
#include <string>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// The window's selected text: the focused field's selection when it has one
// (none in a secure field), else the window's text selection; none when
// nothing is selected.
std::optional<std::string> primary_selection_text(WindowRuntimeCore& runtime);

// The frame's step: queues a PRIMARY write when the selected text is new.
void offer_primary_selection(WindowRuntimeCore& runtime);

// A middle-button press at window point (x, y): when it lands in a text
// field, the field takes focus with its caret under the pointer and PRIMARY
// is read for it. False when no field is there.
bool paste_primary_at(WindowRuntimeCore& runtime, float x, float y);

}  // namespace oskel
