#pragma once
// One global key event as the desktop's key source reports it: the modifier
// state after the event (laid out as the Quartz event flags, like the chord
// flags of chord_text.h), the key code of the macOS virtual key table and
// what happened to the key.

#include <chrono>
#include <cstdint>

namespace kiv::keys {

using Instant = std::chrono::steady_clock::time_point;

enum class CaptureKeyKind : std::uint8_t { key_down = 0, key_up = 1, modifiers_changed = 2 };

inline constexpr std::uint64_t kCapsLockFlag = 1ull << 16;
// The dedicated hold key ("fn"); no Linux key source reports it.
inline constexpr std::uint64_t kHoldKeyFlag = 1ull << 23;

// Key codes the machines look at by number.
inline constexpr std::uint16_t kRightCommandKey = 54;
inline constexpr std::uint16_t kCommandKey = 55;
inline constexpr std::uint16_t kShiftKey = 56;
inline constexpr std::uint16_t kCapsLockKey = 57;
inline constexpr std::uint16_t kOptionKey = 58;
inline constexpr std::uint16_t kControlKey = 59;
inline constexpr std::uint16_t kRightShiftKey = 60;
inline constexpr std::uint16_t kRightOptionKey = 61;
inline constexpr std::uint16_t kRightControlKey = 62;
inline constexpr std::uint16_t kHoldKey = 63;

struct CaptureKeyEvent {
  std::uint64_t flags = 0;
  std::uint16_t key = 0;
  CaptureKeyKind kind = CaptureKeyKind::key_down;
  bool operator==(const CaptureKeyEvent&) const = default;
};

}  // namespace kiv::keys
