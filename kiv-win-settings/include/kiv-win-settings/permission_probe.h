#pragma once
// What the desktop actually lets Kiv use, for the privacy page: the
// microphone counts as granted only when a capture device is there to
// record from; the screen is granted on X11 and asked for by the desktop
// portal on first use under Wayland.

#include <string>

#include "audio/audio_input.h"
#include "kiv-core/onboarding.h"

namespace kiv::settings_window {

enum class DisplayKind : std::uint8_t { x11, wayland };

inline constexpr std::string_view kGranted = "granted";
inline constexpr std::string_view kNoCaptureDevice = "no capture device";
inline constexpr std::string_view kAskedOnFirstUse = "asked on first use";

core::PermissionStatus probe_permission_status(audio::AudioInput& input, DisplayKind display,
                                               bool screen_asked);
// The session's display from WAYLAND_DISPLAY.
DisplayKind current_display_kind();

}  // namespace kiv::settings_window
