#pragma once

#include <array>

namespace oskel {

// A subtree's zoom in points: p -> p * scale + shift. Presence and scale
// tracks zoom a node about its pivot, and its descendants with it.
struct PaintZoom {
  float scale = 1;
  std::array<float, 2> shift{};

  std::array<float, 2> map(float x, float y) const {
    return {x * scale + shift[0], y * scale + shift[1]};
  }
  bool identity() const { return scale == 1 && shift[0] == 0 && shift[1] == 0; }
};

}  // namespace oskel
