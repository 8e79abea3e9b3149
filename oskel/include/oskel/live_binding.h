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

struct LiveBinding {
  bool has_last = false;
  LiveValue last;
  std::shared_ptr<LiveSignal> signal;
  uint32_t transition_kind = 0;  // 1: animate changes with the spring below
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
  b.transition_kind = 1;
  b.transition_duration = duration;
  b.transition_bounce = bounce;
  return b;
}

}  // namespace oskel
