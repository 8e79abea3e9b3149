#pragma once
// WakeReasons: why a window asked for another frame, written at the end of
// each frame; the developer tools list the set bits by name from bit 0 up.

#include <cstdint>
#include <string>
#include <vector>

namespace oskel {

enum class WakeReason : uint16_t {
  tracks = 1u << 0,
  growth = 1u << 1,
  scroll = 1u << 2,
  reveal = 1u << 3,
  loop = 1u << 4,
  scale_settle = 1u << 5,
  video = 1u << 6,
  text_flight = 1u << 7,
  live = 1u << 8,
  virtual_fill = 1u << 9,
};

struct WakeReasons {
  uint16_t bits = 0;

  bool has(WakeReason r) const { return (bits & static_cast<uint16_t>(r)) != 0; }
  WakeReasons& add(WakeReason r) {
    bits |= static_cast<uint16_t>(r);
    return *this;
  }
  bool empty() const { return bits == 0; }
  bool operator==(const WakeReasons&) const = default;
};

// The set reasons' names, lowest bit first: {"tracks", "scroll"}.
std::vector<std::string> wake_reason_names(WakeReasons reasons);

}  // namespace oskel
