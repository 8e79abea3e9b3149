#pragma once
// One binding of a visual property of an element to a live signal.

#include <cstdint>
#include <memory>

#include "oskel/live_signal.h"

namespace oskel {

enum class LiveKind : uint8_t {
  opacity = 0,     // first component, clamped to [0, 1]
  offset = 1,      // x, y
  scale = 2,       // first component, at least 0
  fill_color = 3,  // RGBA
  frame = 4,       // x, y, width, height (sizes at least 0)
  blur = 5,        // first component, at least 0
};

// How a bound property takes a new value.
enum class LiveTransition : uint32_t { at_once = 0, spring = 1 };

struct LiveBinding {
  bool has_last = false;
  LiveValue last;
  std::shared_ptr<LiveSignal> signal;
  LiveTransition transition_kind = LiveTransition::at_once;  // the spring is the two below
  float transition_duration = 0;
  float transition_bounce = 0;
  LiveKind kind = LiveKind::opacity;
};

// A binding that sets each new value at once.
inline LiveBinding live_binding(LiveKind kind, std::shared_ptr<LiveSignal> signal) {
  LiveBinding b;
  b.kind = kind;
  b.signal = std::move(signal);
  return b;
}

// A binding that springs to each new value after the first.
inline LiveBinding live_binding_spring(LiveKind kind, std::shared_ptr<LiveSignal> signal,
                                       float duration, float bounce) {
  LiveBinding b = live_binding(kind, std::move(signal));
  b.transition_kind = LiveTransition::spring;
  b.transition_duration = duration;
  b.transition_bounce = bounce;
  return b;
}

}  // namespace oskel
