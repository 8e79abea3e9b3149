#pragma once
// The event loop's user event: what other threads and the window handles
// send the UI thread, addressed to one host by its index in the loop's list
// (the application wake excepted).

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

namespace oskel {

enum class WakeKind : std::uint8_t {
  nudge = 4,           // wakers of attached extra hosts; the host ignores it
  wake = 5,            // run the window's posted work (the AppHandle's waker)
  redraw = 6,          // the runtime's live values changed
  always_on_top = 10,  // payload: the flag
  resize = 12,         // payload: a ResizeRequest
  app = 13,            // the application's, for no window in particular: the host index is unused
};

// A new inner size (logical pixels) for a window, or only a re-centring.
struct ResizeRequest {
  std::optional<std::array<float, 2>> size;
  bool animate = false;
  bool centre = false;
  bool operator==(const ResizeRequest&) const = default;
};

struct WakeEvent {
  WakeKind kind = WakeKind::wake;
  std::uint64_t host = 0;
  std::variant<std::monostate, bool, ResizeRequest> payload;
};

}  // namespace oskel
