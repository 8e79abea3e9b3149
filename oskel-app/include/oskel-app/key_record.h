#pragma once
// The windowing layer's key events as the runtime's key records: the key's
// value under the held modifiers, the one character it types and its
// signal, and the routing of a press, a release or an auto-repeat into the
// window's input. Typed texts move into wiping storage and the event keeps
// none, so no clear copy of a typed secret stays behind in the event.

#include <optional>

#include "oskel-runtime/input_record.h"
#include "window/keyboard.h"

namespace oskel {

struct WindowRuntimeCore;

input::KeyEvent key_event_record(kiv::window::KeyEvent& event);

KeyModifiers key_modifiers(const kiv::window::Modifiers& held);
// Named keys by name (Space is the text " "); a character key types its
// text, or with Control is a command of its first character; other keys
// have no value.
std::optional<KeyInput> key_input_of(const kiv::window::KeyEvent& event,
                                     const kiv::window::Modifiers& held);

// Hands one window key event to the window's key input; the event's text is
// wiped. Events sent by other clients are ignored.
void deliver_window_key(WindowRuntimeCore& runtime, kiv::window::KeyEvent& event,
                        const kiv::window::Modifiers& held);

}  // namespace oskel
