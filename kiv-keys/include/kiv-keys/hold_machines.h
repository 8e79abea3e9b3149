#pragma once
// The state machines behind the global capture keys, fed one key event at a
// time with the current monotonic instant. They keep no threads, locks or
// clocks: the capture-key router owns them, runs their timers and turns
// their results into launch commands.
//
// - FnHold: the dedicated hold key, looked at 200 ms after its press and
//   counted as held from 190 ms.
// - HoldMatcher: a hold chord (voice, dictate, voice edit): holding starts,
//   releasing finishes, a short tap of a keyed chord toggles.
// - SequenceMatcher: press chords and double-taps (capture, note, draw,
//   annotate).

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "kiv-keys/capture_key_event.h"
#include "kiv-keys/chord_text.h"

namespace kiv::keys {

// ---- the hold key ----------------------------------------------------------

inline constexpr std::chrono::milliseconds kHoldKeyLookAfter{200};
inline constexpr std::chrono::milliseconds kHoldKeyHeldFrom{190};

enum class FnHoldPhase : std::uint8_t { idle, pressed, holding };

struct FnHold {
  FnHoldPhase phase = FnHoldPhase::idle;
  Instant pressed_at{};  // while pressed
  // When set, the router's timer must call fn_hold_timer then.
  std::optional<Instant> deadline;
};

enum class FnHoldResult : std::uint8_t { nothing, arm, cancel, finish };

FnHoldResult fn_hold_key(FnHold& hold, const CaptureKeyEvent& event, Instant now);
// True when the hold is confirmed (start dictation).
bool fn_hold_timer(FnHold& hold, Instant now);

// ---- hold chords -------------------------------------------------------------

// After this long pressed, a hold chord counts as held.
inline constexpr std::chrono::milliseconds kHoldChordDelay{180};

struct HoldMatcher {
  HoldKey key = HoldNone{};
  bool pressed = false;
  bool held = false;
};

enum class HoldResult : std::uint8_t { nothing, press, cancel, early, finish, tap };

HoldResult hold_matcher_step(HoldMatcher& matcher, const CaptureKeyEvent& event);

// ---- press sequences ---------------------------------------------------------

inline constexpr std::chrono::milliseconds kSequenceStepTimeout{400};

struct SequenceMatcher {
  std::vector<CaptureKeyStep> steps;
  std::chrono::milliseconds step_timeout = kSequenceStepTimeout;
  std::optional<Instant> last_step_at;
  std::size_t position = 0;
  bool armed = false;  // the modifier of the current tap step is down
};

// True when the whole sequence has just completed.
bool sequence_matcher_step(SequenceMatcher& matcher, const CaptureKeyEvent& event, Instant now);

}  // namespace kiv::keys
