#include "kiv-win-settings/permission_probe.h"

#include <cstdlib>

namespace kiv::settings_window {

core::PermissionStatus probe_permission_status(audio::AudioInput& input, DisplayKind display,
                                               bool screen_asked) {
  core::PermissionStatus status;
  status.microphone = input.input_devices().empty() ? kNoCaptureDevice : kGranted;
  status.screen = display == DisplayKind::x11 ? kGranted : kAskedOnFirstUse;
  // Neither exists as a permission on this desktop: nothing to grant.
  status.accessibility = true;
  status.input_monitoring = true;
  status.screen_asked = screen_asked;
  return status;
}

DisplayKind current_display_kind() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return wayland && *wayland ? DisplayKind::wayland : DisplayKind::x11;
}

}  // namespace kiv::settings_window
