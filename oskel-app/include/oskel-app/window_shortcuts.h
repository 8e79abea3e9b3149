#pragma once
// How an on-screen window binds its application's global shortcut service:
// a press that the back end reports on its own thread becomes posted work
// of the window's app handle, so the shortcut's callback runs on the UI
// thread. The back end is the desktop portal on a Wayland connection and
// key grabs on X11.

#include <functional>
#include <memory>
#include <optional>

#include "oskel-app/window_spec.h"
#include "oskel-platform/shortcut_service.h"

namespace oskel {

// The back end's thread: posts one press to the window's app handle; a
// press for a window whose handle is gone is dropped with its work.
void shortcut_press_bridge(const std::weak_ptr<WindowAppHandle>& app, UiWork work);

// None when the window has no service. `wake` brings the loop to the
// window's posted work. The attachment must not outlive the window's service.
std::optional<ShortcutAttachment> shortcut_service_rebind(const WindowSpec& spec,
                                                          std::function<void()> wake, bool wayland);

}  // namespace oskel
