#include "kiv-keys/hold_machines.h"

#include <algorithm>
#include <variant>

namespace kiv::keys {
namespace {

bool is_modifier_key(std::uint16_t key) {
  return key >= kRightCommandKey && key <= kHoldKey;
}

}  // namespace

FnHoldResult fn_hold_key(FnHold& hold, const CaptureKeyEvent& event, Instant now) {
  FnHoldResult result = FnHoldResult::nothing;
  switch (event.kind) {
    case CaptureKeyKind::key_up:
      break;
    case CaptureKeyKind::key_down:
      // A key typed while the hold key is down abandons the hold.
      if (event.key == kHoldKey) break;
      if (hold.phase == FnHoldPhase::holding) result = FnHoldResult::cancel;
      hold.phase = FnHoldPhase::idle;
      break;
    case CaptureKeyKind::modifiers_changed:
      if ((event.flags & kHoldKeyFlag) == 0) {
        if (hold.phase == FnHoldPhase::holding) result = FnHoldResult::finish;
        hold.phase = FnHoldPhase::idle;
      } else if (hold.phase == FnHoldPhase::idle) {
        hold.phase = FnHoldPhase::pressed;
        hold.pressed_at = now;
        hold.deadline = now + kHoldKeyLookAfter;
        result = FnHoldResult::arm;
      }
      break;
  }
  if (hold.phase != FnHoldPhase::pressed) hold.deadline.reset();
  return result;
}

bool fn_hold_timer(FnHold& hold, Instant now) {
  hold.deadline.reset();
  if (hold.phase != FnHoldPhase::pressed) return false;
  const auto elapsed = std::max(now - hold.pressed_at, Instant::duration::zero());
  if (elapsed >= kHoldKeyHeldFrom) {
    hold.phase = FnHoldPhase::holding;
    return true;
  }
  // Woken early: look again when the 200 ms are up.
  hold.deadline =
      now + std::max<Instant::duration>(kHoldKeyLookAfter - elapsed, std::chrono::milliseconds(1));
  return false;
}

namespace {

// Ends a press: Finish or Cancel once held, else Early or Tap.
HoldResult release(HoldMatcher& matcher, HoldResult when_held, HoldResult when_not_held) {
  const bool held = matcher.held;
  matcher.pressed = false;
  matcher.held = false;
  return held ? when_held : when_not_held;
}

HoldResult step_keyed(HoldMatcher& matcher, const HoldKeyCode& key, const CaptureKeyEvent& event) {
  const std::uint64_t down = event.flags & kModifierMask;
  switch (event.kind) {
    case CaptureKeyKind::key_down:
      if (event.key == key.key_code && down == key.modifier_flags) {
        if (matcher.pressed) return HoldResult::nothing;  // auto-repeat
        matcher.pressed = true;
        return HoldResult::press;
      }
      if (!matcher.pressed) return HoldResult::nothing;
      return release(matcher, HoldResult::cancel, HoldResult::early);
    case CaptureKeyKind::key_up:
      if (event.key != key.key_code || !matcher.pressed) return HoldResult::nothing;
      return release(matcher, HoldResult::finish, HoldResult::tap);
    case CaptureKeyKind::modifiers_changed:
      if ((down & key.modifier_flags) == key.modifier_flags || !matcher.pressed)
        return HoldResult::nothing;
      return release(matcher, HoldResult::finish, HoldResult::early);
  }
  return HoldResult::nothing;
}

HoldResult step_modifiers(HoldMatcher& matcher, const HoldModifiers& key,
                          const CaptureKeyEvent& event) {
  const std::uint64_t down = event.flags & kModifierMask;
  switch (event.kind) {
    case CaptureKeyKind::modifiers_changed:
      if (down == key.mask) {
        if (matcher.pressed) return HoldResult::nothing;
        matcher.pressed = true;
        return HoldResult::press;
      }
      if (!matcher.pressed) return HoldResult::nothing;
      return release(matcher, HoldResult::finish, HoldResult::early);
    case CaptureKeyKind::key_down:
      if (!matcher.pressed) return HoldResult::nothing;
      return release(matcher, HoldResult::cancel, HoldResult::early);
    case CaptureKeyKind::key_up:
      return HoldResult::nothing;
  }
  return HoldResult::nothing;
}

}  // namespace

HoldResult hold_matcher_step(HoldMatcher& matcher, const CaptureKeyEvent& event) {
  if (const auto* key = std::get_if<HoldKeyCode>(&matcher.key))
    return step_keyed(matcher, *key, event);
  if (const auto* mask = std::get_if<HoldModifiers>(&matcher.key))
    return step_modifiers(matcher, *mask, event);
  return HoldResult::nothing;
}

namespace {

void reset(SequenceMatcher& matcher) {
  matcher.position = 0;
  matcher.last_step_at.reset();
  matcher.armed = false;
}

// True when the step completed the sequence.
bool advance(SequenceMatcher& matcher, Instant now) {
  matcher.position += 1;
  matcher.last_step_at = now;
  matcher.armed = false;
  if (matcher.position < matcher.steps.size()) return false;
  reset(matcher);
  return true;
}

}  // namespace

bool sequence_matcher_step(SequenceMatcher& matcher, const CaptureKeyEvent& event, Instant now) {
  if (event.kind == CaptureKeyKind::key_up) return false;
  if (event.kind == CaptureKeyKind::key_down && is_modifier_key(event.key)) return false;
  if (matcher.position > 0 &&
      (!matcher.last_step_at || now - *matcher.last_step_at >= matcher.step_timeout))
    reset(matcher);

  const std::uint64_t down = event.flags & kModifierMask;
  const bool past_end = matcher.position >= matcher.steps.size();
  if (event.kind == CaptureKeyKind::key_down) {
    const KeyStep* step =
        past_end ? nullptr : std::get_if<KeyStep>(&matcher.steps[matcher.position]);
    if (step == nullptr) {
      if (matcher.position != 0) reset(matcher);
      return false;
    }
    if (event.key == step->key_code && down == step->modifier_flags) return advance(matcher, now);
    reset(matcher);
    return false;
  }

  const ModifierTap* tap =
      past_end ? nullptr : std::get_if<ModifierTap>(&matcher.steps[matcher.position]);
  if (tap == nullptr) return false;
  if (down == (tap->other_flags | tap->modifier)) {
    matcher.armed = true;
    return false;
  }
  if (down == tap->other_flags) {
    if (matcher.armed) return advance(matcher, now);
    matcher.armed = false;
    return false;
  }
  reset(matcher);
  return false;
}

}  // namespace kiv::keys
