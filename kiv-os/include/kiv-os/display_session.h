#pragma once
// What the desktop integration shares: which kind of session the program
// runs in, a fresh X connection for each piece that talks to the X server,
// one way of reporting X errors, and two process-wide flags that keep the
// global key watch from taking the program's own input for the user's.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "window/xcb_library.h"

namespace kiv::os {

// XDG_SESSION_TYPE is "wayland" in any letter case, or WAYLAND_DISPLAY is
// present (even empty).
bool is_wayland_session();

// A new connection to the display the environment names with the root of
// its screen; none on a Wayland session (even when an X server answers),
// without the libraries, or when the server or screen cannot be reached.
std::optional<window::XcbConnection> open_x11_display();

// "X11: " and the protocol client's own text.
std::string x11_error_text(std::string_view text);
std::string x11_error_text(const xcb_generic_error_t& error);
// "X11: connection error N" for a broken connection.
std::string x11_connection_error_text(int code);

// Wall-clock milliseconds since the epoch until which keys from XTEST
// devices are the program's own paste, not the user's. Written with an
// exchange by the XTEST typing route, read by the key watch.
extern std::atomic<std::uint64_t> synthetic_key_quiet_until_ms;
// Held by a running selection capture; the key watch drops keys meanwhile.
extern std::atomic<bool> selection_capture_active;

// Milliseconds since the epoch, 0 when the clock reads earlier.
std::uint64_t wall_clock_ms();

}  // namespace kiv::os
