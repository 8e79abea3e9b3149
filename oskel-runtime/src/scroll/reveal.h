#pragma once
// Reveal: scroll the nearest vertical viewport of a keyed element (or of a
// virtual row not realised yet) so that the element shows, in up to nine
// attempts that realise rows between them; then, when asked, turn the jump
// into a spring that starts at most two viewports before the destination;
// then scroll the nearest horizontal viewport at once.

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// At most this many attempts per reveal.
inline constexpr int kRevealAttempts = 9;

// Applies one reveal request; `instant` never animates.
void apply_reveal(WindowRuntimeCore& runtime, const RevealRequest& request, bool instant);

}  // namespace oskel
