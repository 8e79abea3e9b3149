#pragma once
// Plain records an element carries for the motion layer. The motion module
// owns their behaviour; the element only holds them until the commit hands
// them on.

#include <cstdint>

#include "oskel-motion/presence_spec.h"

namespace oskel {

// A spring given by duration (seconds) and bounce in (-1, 1).
struct SpringSpec {
  float duration = 0;
  float bounce = 0;
  bool operator==(const SpringSpec&) const = default;
};

// Layout transition: kind 0 none, kind 1 a spring.
struct LayoutTransition {
  uint32_t kind = 0;
  float duration = 0;
  float bounce = 0;
  bool operator==(const LayoutTransition&) const = default;
};

// The two motion curves an element hands down to the nodes below it; a node
// shares the record with the node it took it from.
struct TransitionCurves {
  LayoutTransition first;
  LayoutTransition second;
  bool operator==(const TransitionCurves&) const = default;
};

}  // namespace oskel
