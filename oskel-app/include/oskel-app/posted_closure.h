#pragma once
// Running one closure taken from a window's `AppHandle` on the UI thread,
// the same way for an OS window, a desktop window and a headless run: the
// closure gets a fresh request collector, what it asked of the window's
// services (pop-up menus, file dialogs) is applied at once, the rest waits
// in the runtime's pending requests, and a change marks the runtime dirty
// so that the next frame builds the view again.

#include "oskel-app/window_spec.h"

namespace oskel {

// True when the window needs a frame for it: the closure changed the
// window's state or asked for something.
bool run_posted_closure(WindowFrames& frames, WindowAppHandle::Closure closure);

// The `WindowSpec`'s `on_close`, when it has one, run the same way with a
// fresh request collector; the runtime is marked dirty after it.
void run_close_hook(const WindowSpec& spec, WindowFrames& frames);

}  // namespace oskel
