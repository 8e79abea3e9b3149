#pragma once
// Which physical modifier keys a window holds, so that pressing or releasing
// one alone reaches key handlers as a modifier key value. Fed by the key
// signals; off until enabled.

#include <cstdint>
#include <utility>
#include <vector>

#include "oskel/key_input.h"

namespace oskel {

struct WindowRuntimeCore;

// Modifier key numbers: left/right Shift 0/1, Control 2/3, Alt 4/5, logo
// 6/7, Fn 8.
struct ModifierTracking {
  uint16_t held = 0;
  KeyModifiers logical;
  bool enabled = false;
};

// The held-key bits a signal presses and releases (set, clear); the record
// is not changed.
std::pair<uint16_t, uint16_t> modifier_change_for_key(const ModifierTracking& tracking,
                                                      KeySignal signal);
// Stores the modifiers a signal reports as the window's modifier state; a
// modifiers-changed signal also sets the selection's shift flag, which
// extends a selection on a press, and the cleared signal clears both.
void store_modifier_state(WindowRuntimeCore& runtime, KeySignal signal);
// Applies a signal and returns the modifier key values it makes, in key
// number order. A suppressed signal records no press and reports nothing,
// but still forgets released keys.
std::vector<KeyInput> modifier_key_events(ModifierTracking& tracking, KeySignal signal,
                                          bool suppressed);

}  // namespace oskel
