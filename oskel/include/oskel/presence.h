#pragma once
// Plain records an element carries for the motion layer. The motion module
// owns their behaviour; the element only holds them until the commit hands
// them on.

#include <cstdint>

namespace oskel {

// A spring given by duration (seconds) and bounce in (-1, 1).
struct SpringSpec {
  float duration = 0;
  float bounce = 0;
  bool operator==(const SpringSpec&) const = default;
};

// How an element's node enters or leaves.
struct LookDescription {
  float reveal_extent = 0;
  uint8_t reveal_edge = 255;  // 0 to 3; 255 = no reveal
  float opacity = 1;
  float scale = 1;
  float pivot_x = 0.5f, pivot_y = 0.5f;
  float offset_x = 0, offset_y = 0, fraction_x = 0, fraction_y = 0;
  float blur = 0;
  float level = 1;
  uint8_t flags = 0;  // bit 0: scale floor 0.5 instead of 0.9
  bool operator==(const LookDescription&) const = default;
};

struct PresenceSpec {
  SpringSpec enter;
  SpringSpec exit;
  LookDescription enter_look;
  LookDescription exit_look;
  bool exit_hidden = false;
  bool operator==(const PresenceSpec&) const = default;
};

// Layout transition: kind 0 none, kind 1 a spring.
struct LayoutTransition {
  uint32_t kind = 0;
  float duration = 0;
  float bounce = 0;
  bool operator==(const LayoutTransition&) const = default;
};

}  // namespace oskel
