#include "oskel-app/deferred_window_message.h"

namespace oskel {

WakeEvent DeferredByteMessage::operator()(std::uint64_t window) const {
  if (kind == WakeKind::always_on_top) return {kind, window, value != 0};
  return {kind, window, {}};
}

WakeEvent DeferredRequestMessage::operator()(std::uint64_t window) const {
  return {WakeKind::resize, window, request};
}

WakeEvent build_deferred_message(const DeferredWindowMessage& deferred, std::uint64_t window) {
  return std::visit([window](const auto& builder) { return builder(window); }, deferred);
}

}  // namespace oskel
