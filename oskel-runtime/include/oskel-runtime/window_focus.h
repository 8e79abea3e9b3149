#pragma once
// The window gaining or losing the OS focus: the application's focus hook,
// a WindowFocus record for the element handlers, and on a loss the end of
// what keys and the pointer held (modifiers, hover, pressed elements).

namespace oskel {

struct WindowRuntimeCore;

void window_focus_changed(WindowRuntimeCore& runtime, bool focused);

}  // namespace oskel
