#pragma once
// Keys handled as they arrive. A window that is idle (nothing queued, no
// commit pending, a committed tree, no scripted dispatch) hands a key event
// to its handlers at once, applies what they asked and wants a frame to
// show the result; a busy window queues the event behind what waits, so a
// key never overtakes earlier input. Escape pressed during a held pointer
// press ends the press (its drag hears the end) and goes no further.

#include <cstdint>
#include <optional>

#include "oskel-runtime/input_record.h"
#include "oskel-runtime/window_runtime.h"
#include "oskel/key_input.h"

namespace oskel {

// Escape pressed while the pointer holds a press: the press ends (its drag
// hears an end with the cancelled flag) and the key goes no further. A key
// reaches the runtime as a signal (its physical code) or as a key value
// alone (scripted and repeated keys); both ask here.
bool escape_ends_pointer_press(WindowRuntimeCore& runtime, KeySignal signal);
bool escape_ends_pointer_press(WindowRuntimeCore& runtime, const KeyInput& key);

// Whether a key arriving now is dispatched at once rather than queued.
bool keys_dispatch_at_once(const WindowRuntimeCore& runtime);

// A key event from the host, as one record; true when something took it (a
// queued event counts as taken: the frame decides).
bool key_event_entry(WindowRuntimeCore& runtime, input::KeyEvent event);

// A signal without a key value (a release's signal, modifiers changing, a
// cleared keyboard), stored at once when the window is idle.
bool key_signal_entry(WindowRuntimeCore& runtime, KeySignal signal);

}  // namespace oskel
