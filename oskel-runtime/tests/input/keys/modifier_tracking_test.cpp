#include "oskel-runtime/modifier_tracking.h"

#include <gtest/gtest.h>

#include "oskel-runtime/key_dispatch.h"
#include "oskel-runtime/window_focus.h"
#include "oskel-runtime/window_runtime.h"

namespace oskel {
namespace {

struct Seen {
  uint8_t key, pressed, shift, ctrl;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen(const std::vector<KeyInput>& events) {
  std::vector<Seen> out;
  for (const KeyInput& k : events)
    out.push_back({k.value.modifier, k.value.pressed, k.modifiers.shift, k.modifiers.ctrl});
  return out;
}

KeySignal key(uint8_t code, bool pressed, bool repeat = false, KeyModifiers m = {}) {
  return KeySignal::key(m, pressed, repeat, code);
}

TEST(ModifierTracking, PairsRepeatsAndLostReleases) {
  ModifierTracking t;
  t.enabled = true;
  std::vector<Seen> all;
  for (KeySignal s : {key(60, true), key(61, true), key(60, false)})
    for (Seen e : seen(modifier_key_events(t, s, false))) all.push_back(e);
  EXPECT_EQ(all, (std::vector<Seen>{{0, 1, 1, 0}, {1, 1, 1, 0}, {0, 0, 1, 0}}));

  // Control held with auto-repeat: one press.
  EXPECT_EQ(seen(modifier_key_events(t, key(55, true), false)).size(), 1u);
  EXPECT_TRUE(modifier_key_events(t, key(55, true, true), false).empty());

  // A modifiers-changed signal turning Shift off releases the lost right Shift.
  modifier_key_events(t, KeySignal::modifiers_changed({.shift = 1, .cmd = 1, .ctrl = 1}), false);
  EXPECT_EQ(
      seen(modifier_key_events(t, KeySignal::modifiers_changed({.cmd = 1, .ctrl = 1}), false)),
      (std::vector<Seen>{{1, 0, 0, 1}}));
  // Cleared releases everything still held, in key order.
  EXPECT_EQ(seen(modifier_key_events(t, KeySignal::cleared(), false)),
            (std::vector<Seen>{{2, 0, 0, 0}}));
  EXPECT_EQ(t.held, 0);
}

TEST(ModifierTracking, SuppressedAndDisabled) {
  ModifierTracking t;
  EXPECT_TRUE(modifier_key_events(t, key(60, true), false).empty());  // off
  t.enabled = true;
  EXPECT_TRUE(modifier_key_events(t, key(50, true), true).empty());
  EXPECT_TRUE(modifier_key_events(t, key(50, false), false).empty());  // never held
  EXPECT_TRUE(modifier_key_events(t, key(20, true), false).empty());   // not a modifier
}

// The selection's shift flag follows the modifier changes the system
// reports: a key's own signal leaves it, the cleared signal and a lost
// window focus drop it, while the modifier state follows every signal.
TEST(SelectionShiftFlag, FollowsModifierChangesOnly) {
  WindowRuntimeCore w = window_runtime_core_make({}, "Inter", "Inter", 800, 600, 1);
  const bool& flag = w.selection.state.shift_held;
  handle_key_signal(w, key(60, true, false, {.shift = 1}));
  EXPECT_EQ(w.keys.modifiers[0], 1);
  EXPECT_FALSE(flag);
  handle_key_signal(w, KeySignal::modifiers_changed({.shift = 1}));
  EXPECT_TRUE(flag);
  handle_key_signal(w, key(38, true, false, {}));
  EXPECT_EQ(w.keys.modifiers[0], 0);
  EXPECT_TRUE(flag);
  handle_key_signal(w, KeySignal::cleared());
  EXPECT_FALSE(flag);
  handle_key_signal(w, KeySignal::modifiers_changed({.shift = 1}));
  window_focus_changed(w, true);
  window_focus_changed(w, false);
  EXPECT_FALSE(flag);
  EXPECT_EQ(w.keys.modifiers, (std::array<uint8_t, 5>{}));
}

}  // namespace
}  // namespace oskel
