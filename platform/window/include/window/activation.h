#pragma once
// The activation token a launcher hands a program through its environment,
// so that the desktop lets the program's first window take focus.

#include <optional>
#include <string>

namespace kiv::window {

enum class Backend : uint8_t { x11, wayland };

// Reads the token of the backend (`DESKTOP_STARTUP_ID` on X11,
// `XDG_ACTIVATION_TOKEN` on Wayland) and removes both variables, whichever
// was read, so that child processes do not reuse a spent token. Empty
// values count as none. Call it on the UI thread while no other thread reads
// the environment.
std::optional<std::string> take_activation_token(Backend backend);

}  // namespace kiv::window
