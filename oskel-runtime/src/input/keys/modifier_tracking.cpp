/*
 * Works out which of nine modifier keys a signal moved and turns each change into a key event.
 * modifier_change_for_key only computes the change, so callers can ask ahead; modifier_key_events
 * applies it to the held bits and the last reported state. Bit n of held stands for entry n of
 * kCodes: shift in bits 0-1, ctrl in 2-3, alt in 4-5, logo in 6-7, Fn in 8.
 */
#include "oskel-runtime/modifier_tracking.h"

#include "oskel-runtime/window_runtime.h"

namespace oskel {

namespace {

// The physical codes of the modifier keys, by key number.
constexpr uint8_t kCodes[9] = {60, 61, 55, 56, 50, 51, 58, 59, 115};

int key_number(uint8_t code) {
  for (int n = 0; n < 9; ++n)
    if (kCodes[n] == code) return n;
  return -1;
}

// Both bits of the pair n belongs to: n = 5 gives 3 << 4 = 0x30. Number 8 has no partner.
uint16_t pair_bits(int n) {
  return n == 8 ? uint16_t{1u << 8} : static_cast<uint16_t>(3u << (n & ~1));
}

}  // namespace

std::pair<uint16_t, uint16_t> modifier_change_for_key(const ModifierTracking& tracking,
                                                      KeySignal signal) {
  if (!tracking.enabled) return {0, 0};
  switch (signal.form()) {
    case KeySignal::Form::key: {
      const int n = key_number(signal.code());
      // Other keys stop here, so the shift below never sees -1.
      if (signal.repeat() || n < 0) return {0, 0};
      const auto bit = static_cast<uint16_t>(1u << n);
      if (signal.pressed() && !(tracking.held & bit)) return {bit, 0};
      if (!signal.pressed() && (tracking.held & bit)) return {0, bit};
      return {0, 0};
    }
    // A combined state can't tell the two sides of a pair apart, so it never sets a bit. It clears
    // held bits whose modifier was on in the last report and is off now: held 0x1 with shift gone
    // gives 0x3 & 0x1 = 0x1.
    case KeySignal::Form::modifiers_changed: {
      const KeyModifiers now = signal.modifiers();
      const KeyModifiers& was = tracking.logical;
      uint16_t clear = 0;
      if (was.shift && !now.shift) clear |= 0x3;
      if (was.ctrl && !now.ctrl) clear |= 0xC;
      if (was.alt && !now.alt) clear |= 0x30;
      if (was.logo && !now.logo) clear |= 0xC0;
      return {0, static_cast<uint16_t>(clear & tracking.held)};
    }
    case KeySignal::Form::cleared:
      return {0, tracking.held};
  }
  return {0, 0};
}

std::vector<KeyInput> modifier_key_events(ModifierTracking& tracking, KeySignal signal,
                                          bool suppressed) {
  // Must come before the switch, which overwrites the logical state this compares against.
  const auto [set, clear] = modifier_change_for_key(tracking, signal);
  KeyModifiers modifiers;
  switch (signal.form()) {
    case KeySignal::Form::key:
      modifiers = signal.modifiers();
      break;
    case KeySignal::Form::modifiers_changed:
      modifiers = signal.modifiers();
      tracking.logical = modifiers;
      break;
    case KeySignal::Form::cleared:
      tracking.logical = {};
      break;
  }
  std::vector<KeyInput> events;
  for (int n = 0; n < 9; ++n) {
    const auto bit = static_cast<uint16_t>(1u << n);
    bool pressed;
    // A press while suppressed is not recorded, so its later release makes no event either. A
    // suppressed release still clears its bit.
    if ((set & bit) && !suppressed) {
      tracking.held |= bit;
      pressed = true;
    } else if (clear & bit) {
      tracking.held &= static_cast<uint16_t>(~bit);
      if (suppressed) continue;
      pressed = false;
    } else {
      continue;
    }
    KeyInput key{KeyValue::of(KeyKind::modifier), modifiers};
    key.value.modifier = static_cast<uint8_t>(n);
    key.value.pressed = pressed ? 1 : 0;
    // Read after the update: with both shifts held (0x3), releasing number 1 leaves 0x1, and the
    // event still reports shift.
    const uint8_t held = (tracking.held & pair_bits(n)) ? 1 : 0;
    switch (n / 2) {
      case 0:
        key.modifiers.shift = held;
        break;
      case 1:
        key.modifiers.cmd = key.modifiers.ctrl = held;
        break;
      case 2:
        key.modifiers.alt = held;
        break;
      case 3:
        key.modifiers.logo = held;
        break;
      default:
        break;  // Fn changes no byte
    }
    events.push_back(std::move(key));
  }
  return events;
}

void store_modifier_state(WindowRuntimeCore& runtime, KeySignal signal) {
  KeyModifiers m;
  if (signal.form() != KeySignal::Form::cleared) m = signal.modifiers();
  runtime.keys.modifiers = {m.shift, m.cmd, m.alt, m.ctrl, m.logo};
  // The selection's flag follows only the changes the system reports, not
  // the modifiers a key's own signal carries.
  if (signal.form() != KeySignal::Form::key) runtime.selection.state.shift_held = m.shift != 0;
}

}  // namespace oskel
