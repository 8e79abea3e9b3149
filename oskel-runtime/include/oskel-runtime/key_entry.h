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

// A key as the window host hands it over: a press, its auto-repeat or its
// release, with the physical key when the platform names one, the value it
// means, the one character it types (none: all ones) and the text it
// brings; or the held modifiers changing, or the keyboard cleared.
struct HostKey {
  enum class Phase : uint8_t { press, repeat, release, modifiers_changed, cleared };
  Phase phase = Phase::press;
  std::optional<uint8_t> code;
  KeyModifiers modifiers;
  std::optional<KeyInput> key;
  uint32_t character = 0xFFFFFFFF;
  std::optional<kiv::SecretString> text;
};

// The host's one way in for keys: every key and keyboard change of an
// on-screen window enters here and takes the road its phase asks for.
void host_key_entry(WindowRuntimeCore& runtime, HostKey key);

// A key event from the host, as one record; true when something took it (a
// queued event counts as taken: the frame decides).
bool key_event_entry(WindowRuntimeCore& runtime, input::KeyEvent event);

// A signal without a key value (a release's signal, modifiers changing, a
// cleared keyboard), stored at once when the window is idle.
bool key_signal_entry(WindowRuntimeCore& runtime, KeySignal signal);

}  // namespace oskel
