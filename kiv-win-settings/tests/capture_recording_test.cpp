// The capture page's controls and the keys that reach a recording: capture
// shortcuts from typed chords and modifier double taps, presets, the
// voice-edit modifier and the in-app key bindings.

#include "kiv-win-settings/capture_recording.h"

#include <gtest/gtest.h>

#include "kiv-win-settings/settings_logic.h"

namespace kiv::settings_window {
namespace {

using keys::ChordList;

// Collects a copy of each settings message the state sends, in order.
struct Sent {
  std::vector<core::Settings> messages;
};

class CaptureRecording : public ::testing::Test {
 protected:
  CaptureRecording() {
    state = new_settings_state(
        {}, [this](std::unique_ptr<core::Settings> edited) { sent->messages.push_back(*edited); });
  }
  // Reads the state's own settings, so it shows what is stored now and not what was last sent.
  ChordList slot(keys::CaptureSlot s) const { return core::capture_slots(state.settings)[s]; }
  // Also checks that the recording took the key, so a press while nothing records fails the test.
  // Time doesn't advance between presses; only settle moves it.
  void press(oskel::KeyInput key) { EXPECT_TRUE(recording_key(state, key, now)); }
  // Builds a modifier's own press or release. The held set describes the keys down after the
  // event, so releasing a lone Shift passes an empty set.
  static oskel::KeyInput modifier(std::uint8_t number, bool pressed, oskel::KeyModifiers held) {
    oskel::KeyInput key{oskel::KeyValue::of(oskel::KeyKind::modifier), held};
    key.value.modifier = number;
    key.value.pressed = pressed ? 1 : 0;
    return key;
  }
  // Lets the recorder's pause pass so what it holds is stored.
  void settle() {
    // Advances by exactly the delay, so the tick must already store the keys when the pause is
    // just reached, not only once it is exceeded.
    now += keys::kRecorderCommitDelay;
    oskel::WindowRequests requests;
    recording_tick(state, now, requests);
  }

  std::shared_ptr<Sent> sent = std::make_shared<Sent>();
  SettingsWindowState state;
  Clock::time_point now = Clock::now();
};

TEST_F(CaptureRecording, TypedChordsAndDoubleTapsBecomeTheSlotsShortcut) {
  capture_well_press(state, keys::kNoteSlot, now);
  ASSERT_TRUE(state.capture_recording);
  oskel::KeyModifiers ctrl_alt;
  // Ctrl is given with both the ctrl and cmd flags set, yet the recorded chord names only Control
  // and Option.
  ctrl_alt.ctrl = ctrl_alt.cmd = ctrl_alt.alt = 1;
  press(modifier(2, true, ctrl_alt));
  press({oskel::KeyValue::command_key(U'n'), ctrl_alt});
  EXPECT_TRUE(sent->messages.empty());  // stored only once the keys rest
  settle();
  EXPECT_FALSE(state.capture_recording);
  EXPECT_EQ(slot(keys::kNoteSlot), (ChordList{"Control+Option+N"}));

  // The voice row's own keys, typed for the selection row, move the voice row.
  const ChordList voice = {"Control+Option+V"};
  // Set up directly in the settings, without a commit, so that the voice row is certain to hold
  // the chord about to be typed.
  keys::CaptureSlots slots = core::capture_slots(state.settings);
  slots[keys::kVoiceSlot] = voice;
  core::set_capture_slots(state.settings, slots);
  capture_well_press(state, keys::kCaptureSlot, now);
  press({oskel::KeyValue::command_key(U'v'), ctrl_alt});
  // Enter stores the held chord at once, with no need to wait for the pause.
  press({oskel::KeyValue::of(oskel::KeyKind::enter), {}});
  EXPECT_EQ(slot(keys::kCaptureSlot), voice);
  // Only the move away is checked, because where the voice row lands depends on which double taps
  // the other rows leave free.
  EXPECT_NE(slot(keys::kVoiceSlot), voice);
  ASSERT_TRUE(state.row_notice);
  EXPECT_EQ(state.row_notice->row_id, "voice");
  EXPECT_EQ(state.row_notice->message, "Moved here because Save selection took its keys.");

  // Shift tapped twice, for the draw shortcut.
  capture_well_press(state, keys::kDrawSlot, now);
  oskel::KeyModifiers shift;
  shift.shift = 1;
  // Both taps fall at the same instant, so they count as a double tap however short the allowed
  // gap is. The pair is stored only after the pause that follows.
  for (int tap = 0; tap < 2; ++tap) {
    press(modifier(0, true, shift));
    press(modifier(0, false, {}));
  }
  settle();
  EXPECT_EQ(slot(keys::kDrawSlot), (ChordList{"Shift", "Shift"}));
}

TEST_F(CaptureRecording, WellPressesStartCommitAndDropRecordings) {
  const ChordList before = slot(keys::kVoiceSlot);
  // Kept to prove later that a recording dropped halfway leaves the note row as it was.
  const ChordList note = slot(keys::kNoteSlot);
  capture_well_press(state, keys::kVoiceSlot, now);
  capture_well_press(state, keys::kVoiceSlot, now);  // no keys: nothing stored
  EXPECT_FALSE(state.capture_recording);
  EXPECT_EQ(slot(keys::kVoiceSlot), before);

  // Backspace with nothing recorded clears; the second press stores "off".
  capture_well_press(state, keys::kVoiceSlot, now);
  press(oskel::KeyInput{oskel::KeyValue::of(oskel::KeyKind::backspace), {}});
  // An emptied recording differs from one that got no keys: here the same second press stores an
  // empty chord, where above it left the old one in place.
  capture_well_press(state, keys::kVoiceSlot, now);
  EXPECT_EQ(slot(keys::kVoiceSlot), ChordList{});

  // Another slot's well drops the first recording unstored; Escape cancels.
  capture_well_press(state, keys::kNoteSlot, now);
  press(oskel::KeyInput{oskel::KeyValue::of(oskel::KeyKind::backspace), {}});
  // Starting on another row replaces the recording without storing it, so the Backspace just typed
  // for the note row has no effect.
  capture_well_press(state, keys::kDrawSlot, now);
  EXPECT_EQ(state.capture_recording->slot, keys::kDrawSlot);
  press(oskel::KeyInput{oskel::KeyValue::of(oskel::KeyKind::escape), {}});
  EXPECT_FALSE(state.capture_recording);
  EXPECT_EQ(slot(keys::kNoteSlot), note);
  // Nothing records now: keys go to the window again.
  EXPECT_FALSE(recording_key(state, {oskel::KeyValue::of(oskel::KeyKind::escape), {}}, now));
}

TEST_F(CaptureRecording, PresetsClearAndTheVoiceEditModifier) {
  // A preset names one modifier and is stored as a double tap of it, for the selection row.
  capture_preset_press(state, "Option", now);
  EXPECT_EQ(slot(keys::kCaptureSlot), (ChordList{"Option", "Option"}));
  capture_clear_press(state, keys::kCaptureSlot, now);
  EXPECT_EQ(slot(keys::kCaptureSlot), ChordList{});

  struct Case {
    ChordList chord;
    std::string_view value;
  };
  // A value comes back only for a double tap of one modifier that the voice edit setting offers.
  // Shift twice is a double tap but reads as "off", as do two different modifiers, a single press
  // and an empty chord.
  for (const Case& c :
       {Case{{"Control", "Control"}, "Control"}, Case{{"Option", "Option"}, "Option"},
        Case{{"Shift", "Shift"}, "off"}, Case{{"Option", "Control"}, "off"},
        Case{{"Control"}, "off"}, Case{{}, "off"}})
    EXPECT_EQ(voice_edit_value(c.chord), c.value) << c.chord.size();
  set_voice_edit_modifier(state, "Command", now);
  EXPECT_EQ(slot(keys::kEditSlot), (ChordList{"Command", "Command"}));
  // Turning it off stores an empty chord, which voice_edit_value reads back as "off".
  set_voice_edit_modifier(state, "off", now);
  EXPECT_EQ(slot(keys::kEditSlot), ChordList{});
}

TEST_F(CaptureRecording, InAppKeysAreRecordedRefusedWhenTakenAndReset) {
  oskel::KeyModifiers ctrl;
  // With cmd and ctrl both set, an in-app binding is written with Mod, where a capture shortcut
  // spells out Control.
  ctrl.cmd = ctrl.ctrl = 1;
  action_well_press(state, keys::KeyBindingAction::archive);
  press({oskel::KeyValue::command_key(U'y'), ctrl});
  // An in-app binding is complete with its first chord, so the recording ends without settle or
  // Enter.
  EXPECT_FALSE(state.recording_action);
  EXPECT_EQ(state.settings.shortcuts.at("archive"), "Mod+Y");

  // Mod+N belongs to compose: nothing changes and the row says so.
  action_well_press(state, keys::KeyBindingAction::archive);
  // Unlike a capture shortcut, a taken in-app key is refused and its holder keeps it; the notice
  // appears under the row being recorded and names that holder.
  press({oskel::KeyValue::command_key(U'n'), ctrl});
  EXPECT_EQ(state.settings.shortcuts.at("archive"), "Mod+Y");
  ASSERT_TRUE(state.row_notice);
  EXPECT_EQ(state.row_notice->row_id, "key-archive");
  EXPECT_NE(state.row_notice->message.find("is already New kiv."), std::string::npos);

  capture_preset_press(state, "Shift", now);
  // Remembered because the reset may restore only the in-app bindings and must leave capture
  // shortcuts alone.
  const ChordList selection = slot(keys::kCaptureSlot);
  reset_key_bindings(state);
  EXPECT_EQ(state.settings.shortcuts, keys::default_key_bindings());
  EXPECT_EQ(slot(keys::kCaptureSlot), selection);
  EXPECT_FALSE(state.row_notice);
}

// A bindable shortcut is one chord that contains a key besides its modifiers. Double taps and
// two-chord sequences fail for having two entries, and "Control+Command" fails for holding
// modifiers alone.
TEST(PortalShortcuts, OnlyOneKeyWithModifiersCanBeBound) {
  struct Case {
    ChordList chord;
    bool bindable;
  };
  for (const Case& c :
       {Case{{"Control+Option+V"}, true}, Case{{"Shift", "Shift"}, false},
        Case{{"Control+K", "Control+S"}, false}, Case{{"Control+Command"}, false}, Case{{}, false}})
    EXPECT_EQ(portal_can_bind(c.chord), c.bindable) << (c.chord.empty() ? "" : c.chord[0]);
}

}  // namespace
}  // namespace kiv::settings_window
