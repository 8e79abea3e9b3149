/*
 * Moves the launcher's tokens from the environment into the returned value, so child processes
 * started later do not inherit them and a second call normally finds none.
 */
#include <cstdlib>

#include "window/activation.h"

namespace kiv::window {

namespace {

std::optional<std::string> read(const char* name) {
  const char* value = std::getenv(name);
  // A variable set to nothing counts as unset.
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

}  // namespace

LaunchTokens take_launch_tokens() {
  LaunchTokens tokens{read("XDG_ACTIVATION_TOKEN"), read("DESKTOP_STARTUP_ID")};
  unsetenv("XDG_ACTIVATION_TOKEN");
  unsetenv("DESKTOP_STARTUP_ID");
  return tokens;
}

std::optional<std::string> take_activation_token(Backend backend) {
  return take_launch_tokens().for_backend(backend);
}

}  // namespace kiv::window
