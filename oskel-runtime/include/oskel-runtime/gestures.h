#pragma once
// Touchpad gestures (pinch, rotation, double tap) over elements with canvas
// slots: the candidates under the pointer, queuing a Gesture record, and
// offering the record to the candidates when the frame applies it.

#include <optional>
#include <string>
#include <vector>

#include "oskel-runtime/window_runtime.h"

namespace oskel {

enum class GestureSlot : uint8_t { scroll, pinch, rotation, double_tap };

bool has_canvas_slot(const RetainedNode& node, GestureSlot slot);
// A node that scrolls on some axis.
bool is_scroll_view(const RetainedNode& node);

// Where a walk up to the elements under (x, y) starts: the topmost hit
// node, or the topmost scroll view under the point when the hit node lies
// outside it.
std::optional<uint32_t> pointer_start_node(const WindowRuntimeCore& runtime, float x, float y);

// The elements from the one under (x, y) up to the root (stopping at one
// that takes no input) whose canvas slots hold `slot`, innermost first.
std::vector<std::string> gesture_candidates(const WindowRuntimeCore& runtime, float x, float y,
                                            GestureSlot slot);

// Each queues a Gesture record and answers whether there was a candidate.
bool queue_pinch(WindowRuntimeCore& runtime, float delta, float x, float y, GesturePhase phase);
bool queue_rotation(WindowRuntimeCore& runtime, float delta, float x, float y, GesturePhase phase);
bool queue_double_tap(WindowRuntimeCore& runtime, float x, float y);

// The frame's arm for a Gesture record: the first candidate whose slot
// answers true takes it. Requests of declining candidates are kept.
bool dispatch_gesture(WindowRuntimeCore& runtime, const input::Gesture& record,
                      WindowRequests& requests);

}  // namespace oskel
