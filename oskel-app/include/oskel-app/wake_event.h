#pragma once
// The event loop's user event: what other threads and the window handles
// send the UI thread, addressed to one host by its index in the loop's list
// (the application wake excepted).

#include <cstdint>
#include <variant>

#include "oskel-app/placement.h"
#include "oskel-app/resize_request.h"
#include "window/geometry.h"

namespace oskel {

enum class WakeKind : std::uint8_t {
  placement = 0,       // payload: a Placement (a number that names no other kind)
  nudge = 4,           // wakers of attached extra hosts; the host ignores it
  wake = 5,            // run the window's posted work (the AppHandle's waker)
  redraw = 6,          // the runtime's live values changed
  show = 7,            // payload: a VisibilityRequest
  raise = 8,           // un-minimise and bring forward
  move = 9,            // payload: the outer top-left corner, physical pixels
  always_on_top = 10,  // payload: the flag
  resize = 12,         // payload: a ResizeRequest
  app = 13,            // the application's, for no window in particular: the host index is unused
};

enum class VisibilityRequest : std::uint8_t { show, activate, hide, close };

struct WakeEvent {
  WakeKind kind = WakeKind::wake;
  std::uint64_t host = 0;
  std::variant<std::monostate, bool, ResizeRequest, VisibilityRequest,
               kiv::window::PhysicalPosition, Placement>
      payload;
};

}  // namespace oskel
