#pragma once
// The application's reverse-domain identifier, set once by the program's
// main before the event loop runs; windows take it as their X11 class and
// Wayland application id.

#include <optional>
#include <string>

namespace oskel {

// A second call keeps the first value and returns false.
bool set_application_id(std::string id);
std::optional<std::string> application_id();

}  // namespace oskel
