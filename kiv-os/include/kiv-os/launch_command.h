#pragma once
// The work a launch flag, a global key or a portal shortcut asks of the
// running application: a kind and a phase, posted to the UI thread.

#include <cstdint>

namespace kiv::os {

enum class LaunchKind : std::uint8_t {
  capture = 0,  // capture the selection into the inbox
  quick_note = 1,
  draw = 2,
  annotate = 3,  // annotate a screenshot
  voice_note = 4,
  dictate = 5,
  voice_edit = 6,
  cancel_voice = 7,  // cancel the voice capture
  refresh_permissions = 8,
  key_status = 9,  // a key source's status, stored and published
};

// Launch arguments send `toggle`, capture chords `start`, hold keys all four.
// A hold chord's press also sends `provisional_start` at once, so that no
// speech before the hold is confirmed is lost: the hold's `start` or its
// tap's `toggle` keeps that take, `discard_provisional` (the press turned
// out to be part of something else) drops it untranscribed.
// Kind 9 carries a status code in the phase byte instead.
enum class LaunchPhase : std::uint8_t {
  start = 0,
  finish = 1,
  cancel = 2,
  toggle = 3,
  provisional_start = 4,
  discard_provisional = 5,
};
// Kind 9's phase byte: how the key source is doing, as its watch or the
// portal reported it (the watch's own status codes).
enum class KeySourceReport : std::uint8_t { running = 0, denied = 1, could_not_start = 2 };

struct LaunchCommand {
  LaunchKind kind = LaunchKind::capture;
  std::uint8_t phase = 0;

  LaunchPhase launch_phase() const { return static_cast<LaunchPhase>(phase); }
  KeySourceReport key_source_report() const { return static_cast<KeySourceReport>(phase); }
  bool operator==(const LaunchCommand&) const = default;
};

}  // namespace kiv::os
