#pragma once
// How an on-screen window binds its application's global shortcut service:
// a press that the back end reports on its own thread becomes posted work
// of the window's app handle, so the shortcut's callback runs on the UI
// thread. The back end is the desktop portal on a Wayland connection and
// key grabs on X11.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "oskel-app/window_spec.h"
#include "oskel-platform/shortcut_service.h"

namespace oskel {

// The back end's thread: posts one edge's work to the window's app handle;
// work for a window whose handle is gone is dropped.
void shortcut_press_bridge(const std::weak_ptr<WindowAppHandle>& app, UiWork work);
// The back end's thread: posts a press of `registration`, with its
// activation token, as `run_shortcut_registration`.
void shortcut_press_bridge(const std::weak_ptr<WindowAppHandle>& app, ShortcutId registration,
                           std::optional<std::string> text);
// The UI thread: looks the registration up in the shortcut service the app
// handle keeps and runs its callback with the call's request record, whose
// `activation_token` holds `text` meanwhile. Always true: the window runs a
// frame after it.
bool run_shortcut_registration(WindowRequests& requests, const std::weak_ptr<WindowAppHandle>& app,
                               ShortcutId registration, std::optional<std::string> text);

// Keeps the window's service in its app handle and binds it; none when the
// window has no service. `wake` brings the loop to the window's posted
// work. The attachment must not outlive the window's service.
std::optional<ShortcutAttachment> shortcut_service_rebind(const WindowSpec& spec,
                                                          std::function<void()> wake, bool wayland);

}  // namespace oskel
