#pragma once
// What the voice window tells the main application about its capture: three
// bytes the voice window writes and the launch commands read, each on its
// own, from any thread.

#include <atomic>
#include <cstdint>

namespace kiv::app {

struct VoiceStatus {
  std::atomic<std::uint8_t> active{0};      // a capture is open in the voice window
  std::atomic<std::uint8_t> processing{0};  // its recording has ended
  std::atomic<std::uint8_t> mode{0};        // the open capture's mode plus one, 0 none
};

}  // namespace kiv::app
