#pragma once
// Which monitor an overlay window (a small window floating over other
// programs, such as the dictation panel) is placed on: the window's own, the
// one under the pointer, one the application remembered, or one named by the
// display server's identifier. The window host places the overlay inside
// the monitor this returns.

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "window/activation.h"
#include "window/geometry.h"
#include "window/monitor.h"
#include "window/pointer_query.h"

namespace kiv::window {

// Kinds of display-server identifiers; other values match nothing.
enum class MonitorIdKind : uint32_t {
  x11_crtc = 2,        // an X11 RandR CRTC number
  x11_output = 3,      // an X11 RandR output, resolved to the CRTC that drives it
  wayland_output = 4,  // a Wayland output's identifier (`MonitorInfo::native_id`)
};

struct OverlayScreen {
  struct WindowMonitor {};
  struct Pointer {};
  // A monitor the application kept from an earlier query, with its backend.
  struct Monitor {
    Backend backend = Backend::x11;
    MonitorInfo monitor;
  };
  struct NativeId {
    MonitorIdKind kind = MonitorIdKind::x11_crtc;
    uint32_t id = 0;
  };
  std::variant<WindowMonitor, Pointer, Monitor, NativeId> choice;
};

// Which CRTC drives an X11 RandR output, asked of the X server; none when
// it drives none or the server cannot tell.
using OutputCrtcQuery = std::function<std::optional<uint32_t>(uint32_t output)>;

// The choice matched against `monitors` (in their order); an X11 output
// choice is first resolved to its CRTC by `output_crtc`; else the first
// monitor containing the point (for `Pointer` on X11 the pointer's position
// when the caller gives no `point`; right and bottom edges are outside);
// else the window's `current` monitor when it is in the list; else the
// first. None only when `monitors` is empty. On X11 monitors are the same
// when their CRTCs are, on Wayland when their identifiers are.
std::optional<MonitorInfo> choose_overlay_monitor(
    Backend backend, const std::vector<MonitorInfo>& monitors,
    const std::optional<MonitorInfo>& current, const OverlayScreen& choice,
    std::optional<PhysicalPosition> point, const OutputCrtcQuery& output_crtc = x11_output_crtc);

}  // namespace kiv::window
