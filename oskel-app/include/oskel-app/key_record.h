#pragma once
// The windowing layer's key event as a window input record. The typed text
// moves into wiping storage and the event keeps none, so no clear copy of a
// typed secret stays behind in the event.

#include "oskel-runtime/input_record.h"
#include "window/keyboard.h"

namespace oskel {

input::KeyEvent key_event_record(kiv::window::KeyEvent& event);

}  // namespace oskel
