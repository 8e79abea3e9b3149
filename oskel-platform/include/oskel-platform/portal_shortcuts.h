#pragma once
// A global shortcut's session with the desktop portal: create a session,
// bind the one shortcut into it, close it again. Runs on the portal
// backend's thread, on its own connection.

#include <sdbus-c++/IProxy.h>

#include <expected>
#include <string>

#include "dbus/bus_loop.h"
#include "dbus/portal_request.h"
#include "oskel-platform/shortcut_error.h"

namespace oskel {

inline constexpr const char* kGlobalShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

ShortcutError shortcut_error_from_portal(const kiv::dbus::PortalError& error);

// The chord's canonical text names the shortcut ("Shortcut ctrl+alt+d"); the
// trigger text is what the portal is asked to bind. Returns the session
// handle; a refused or failed bind closes the session again.
std::expected<std::string, ShortcutError> bind_portal_shortcut(kiv::dbus::BusLoop& loop,
                                                               sdbus::IProxy& shortcuts,
                                                               ShortcutId id,
                                                               const std::string& chord_text,
                                                               const std::string& trigger_text);
// Within 5 s.
std::expected<void, ShortcutError> close_portal_session(kiv::dbus::BusLoop& loop,
                                                        const std::string& session_handle);

}  // namespace oskel
