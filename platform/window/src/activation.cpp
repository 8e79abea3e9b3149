#include <cstdlib>

#include "window/activation.h"

namespace kiv::window {

std::optional<std::string> take_activation_token(Backend backend) {
  const char* name = backend == Backend::wayland ? "XDG_ACTIVATION_TOKEN" : "DESKTOP_STARTUP_ID";
  std::optional<std::string> token;
  if (const char* value = std::getenv(name); value && *value) token = value;
  unsetenv("XDG_ACTIVATION_TOKEN");
  unsetenv("DESKTOP_STARTUP_ID");
  return token;
}

}  // namespace kiv::window
