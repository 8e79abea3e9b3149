#pragma once
// Wheel and touchpad scrolling as sequences: one turn of a wheel or one
// touchpad gesture, with the momentum that follows, is one numbered
// sequence. Its first step decides whether elements that take scrolling
// (a canvas scroll slot) get it, innermost first; the element that takes a
// step keeps the rest of the sequence. Without such an element the window's
// scroll viewports move. Control with the wheel over an element that takes
// pinches zooms it instead.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

// A two-axis scroll step as the host delivers it: deltas in logical points,
// positive towards the start of the content; window coordinates.
struct ScrollEvent {
  float delta_x = 0, delta_y = 0;
  float x = 0, y = 0;
  GesturePhase phase = GesturePhase::changed;  // ended also when cancelled
  std::array<uint8_t, 5> modifiers{};
  uint8_t pixel_delta = 0;  // 1 for a touchpad's pixels, 0 for wheel lines
};

// Binds the latch to `sequence`, forgetting the element and axis of the
// one before; nothing happens when it is bound to it already.
void reset_wheel_latch(WheelAxisLock& latch, uint64_t sequence);

void route_scroll_sequence(WindowRuntimeCore& runtime, const ScrollEvent& event);

// The phase-began step: the sequence goes on when it ended at most 0.05 s
// ago (momentum after the fingers lift), else a new one starts.
void wheel_gesture_start(WindowRuntimeCore& runtime);

// The elements with a scroll slot from the one under (x, y) up to the
// nearest scroll view, innermost first.
std::vector<std::string> wheel_candidates(const WindowRuntimeCore& runtime, float x, float y);

enum class WheelOffer : uint8_t { declined, consumed, absent };

// Calls the scroll slot of element `key` with the step in its coordinates.
WheelOffer offer_wheel_to_element(WindowRuntimeCore& runtime, const std::string& key,
                                  const WheelPayload& payload, WindowRequests& requests);

// The frame's arm for a Wheel record: the latched element first, else the
// candidates; what no element takes scrolls the viewport under the pointer.
// True when an element took the step.
bool dispatch_wheel_record(WindowRuntimeCore& runtime, const input::Wheel& record,
                           WindowRequests& requests);

// Control and the wheel: a pinch of dy/200 (rolling away zooms in) for the element under (x, y)
// that takes pinches; false (nothing queued) when there is none.
bool magnify_from_wheel(WindowRuntimeCore& runtime, float x, float y, float delta_y);

// Pointer leaving or the window losing focus: the next step starts a new
// sequence. The latch lets go of its element and axis at once unless wheel
// steps are still queued, which keep them but not the viewport locked to.
void end_wheel_sequence(WindowRuntimeCore& runtime);

}  // namespace oskel
