#pragma once
// How a node enters and leaves: the two looks at the ends of its presence and
// the springs between them. Elements carry one; the scene animates it.

#include <array>
#include <cstdint>

namespace oskel {

struct LookDescription {
  float reveal_extent = 0;
  std::uint8_t reveal_edge = 255;  // 0..3, 255 = no reveal
  float opacity = 1;
  float scale = 1;
  std::array<float, 2> pivot{0.5f, 0.5f};
  std::array<float, 4> offset{};  // point x, y, then fraction x, y
  float blur = 0;
  float level = 1;
  std::uint8_t flags = 0;  // bit 0: scale floor 0.5 instead of 0.9
};

struct PresenceSpec {
  float enter_duration = 0.3f, enter_bounce = 0;
  float exit_duration = 0.2f, exit_bounce = 0;
  LookDescription enter;
  LookDescription exit;
  std::uint8_t exit_hidden = 0;
};

// `over` laid on `base`: the springs and the exit-hidden flag are `over`'s,
// and each look combines the two (opacities, scales and levels multiply,
// offsets add, the larger blur; reveal and pivot from `over` where it sets
// them).
PresenceSpec presence_spec_layer(const PresenceSpec& over, const PresenceSpec& base);

}  // namespace oskel
