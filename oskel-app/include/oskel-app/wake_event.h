#pragma once
// The event loop's user event: what other threads and the window handles
// send the UI thread, addressed to one host by its index in the loop's list.

#include <cstdint>

namespace oskel {

enum class WakeKind : std::uint8_t {
  nudge = 4,   // wakers of attached extra hosts; the host ignores it
  wake = 5,    // run the window's posted work (the AppHandle's waker)
  redraw = 6,  // the runtime's live values changed
};

struct WakeEvent {
  WakeKind kind = WakeKind::wake;
  std::uint64_t host = 0;
};

}  // namespace oskel
