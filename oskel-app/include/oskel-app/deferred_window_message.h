#pragma once
// What a window handle keeps for a window that is not open yet: each holds
// the value sent, by copy and nothing else, and builds, once told the
// window's index, the very message the open window would have been sent.

#include <cstdint>
#include <variant>

#include "oskel-app/wake_event.h"

namespace oskel {

// A one-byte request: the always-on-top flag, or a wake (its byte unused).
struct DeferredByteMessage {
  WakeKind kind = WakeKind::wake;
  std::uint8_t value = 0;
  WakeEvent operator()(std::uint64_t window) const;
};

// A resize request, copied unchanged.
struct DeferredRequestMessage {
  ResizeRequest request;
  WakeEvent operator()(std::uint64_t window) const;
};

using DeferredWindowMessage = std::variant<DeferredByteMessage, DeferredRequestMessage>;

// The message `deferred` builds for the window at `window`.
WakeEvent build_deferred_message(const DeferredWindowMessage& deferred, std::uint64_t window);

}  // namespace oskel
