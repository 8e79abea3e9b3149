#pragma once
// Reveal: scroll the nearest vertical viewport of a keyed element (or of a
// virtual row not realised yet) so that the element shows, in up to nine
// attempts that realise rows between them; then, when asked, turn the jump
// into a spring that starts at most two viewports before the destination;
// then scroll the nearest horizontal viewport at once.

#include <cstdint>
#include <optional>
#include <string>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// At most this many attempts per reveal.
inline constexpr int kRevealAttempts = 9;

// The spring state of an attempt that found nothing, and of every attempt
// after the first.
inline constexpr uint32_t kRevealNothingFound = 2;

// What one attempt did, and on the first attempt the viewport's vertical
// motion as the reveal found it.
struct RevealAttempt {
  bool again = false;                           // it moved the offset and realised rows: try again
  uint32_t spring_state = kRevealNothingFound;  // 0 or 1: the spring flag before
  float spring_velocity = 0;
  NodeId viewport = 0;
  double offset_before = 0;
  double viewport_height = 0;
};

// Applies one reveal request; `instant` never animates.
void apply_reveal(WindowRuntimeCore& runtime, const RevealRequest& request, bool instant);

// One attempt: scrolls the target's vertical viewport to show it and, with
// `commit`, realises the viewport's virtual rows at the new offset.
void reveal_target_offsets(RevealAttempt& result, WindowRuntimeCore& runtime,
                           const std::optional<std::string>& scope, const std::string& target,
                           bool center, bool first, bool commit);

}  // namespace oskel
