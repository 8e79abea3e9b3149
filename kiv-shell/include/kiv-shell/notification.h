#pragma once
// A short message on the desktop through org.freedesktop.Notifications,
// never holding up the caller.

#include <string>

namespace kiv::shell {

// Returns at once; a detached thread sends Notify("Kiv", 0, "", summary,
// body, [], {}, -1) on a connection of its own and drops the answer. No
// server, no bus or a refused call are neither shown nor logged.
void show_notification(std::string summary, std::string body);

}  // namespace kiv::shell
