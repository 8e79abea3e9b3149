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

// Both launch tokens at once, for a program's main to take before any other
// thread starts (the environment is not safe to change while threads read
// it) and hand to its first window once the backend is known.
struct LaunchTokens {
  std::optional<std::string> wayland;  // XDG_ACTIVATION_TOKEN
  std::optional<std::string> x11;      // DESKTOP_STARTUP_ID

  std::optional<std::string> for_backend(Backend backend) const {
    return backend == Backend::wayland ? wayland : x11;
  }
};
LaunchTokens take_launch_tokens();

}  // namespace kiv::window
