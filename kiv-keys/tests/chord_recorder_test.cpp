#include "kiv-keys/chord_recorder.h"

#include <gtest/gtest.h>

namespace kiv::keys {
namespace {

using std::chrono::milliseconds;

Instant at(int ms) {
  return Instant{} + milliseconds(1000 + ms);
}

BindingKeyEvent key(const char* name, bool control = false, bool mod = false) {
  return BindingKeyEvent{.key = name, .mod = mod, .control = control};
}

TEST(ChordRecorder, KeyedChordsWhileAModifierIsHeld) {
  ChordRecorder recorder;
  recorder_start(recorder);
  recorder_key_down(recorder, key("Control", true), at(0));
  recorder_key_down(recorder, key("v", true), at(10));
  recorder_key_down(recorder, key("k", true), at(20));
  recorder_modifier_released(recorder, key("Control"), at(30));
  EXPECT_EQ(recorder.recorded, (ChordList{"Control+V", "Control+K"}));
  EXPECT_FALSE(recorder_commit_due(recorder, at(719)));
  EXPECT_EQ(recorder_commit_due(recorder, at(720)),
            (RecorderFinish{ChordList{"Control+V", "Control+K"}}));
  EXPECT_FALSE(recorder.recording);
}

TEST(ChordRecorder, ModifierCombinationsAndDoubleTaps) {
  ChordRecorder recorder;
  recorder_start(recorder);
  recorder_key_down(recorder, key("Control", true), at(0));
  recorder_key_down(recorder, key("Meta", true), at(10));
  recorder_modifier_released(recorder, key("Control"), at(20));
  recorder_modifier_released(recorder, key("Meta"), at(30));
  EXPECT_EQ(recorder.recorded, (ChordList{"Control+Command"}));

  recorder_start(recorder);
  for (int tap = 0; tap < 2; ++tap) {
    recorder_key_down(recorder, BindingKeyEvent{.key = "Shift", .shift = true}, at(tap * 100));
    recorder_modifier_released(recorder, key("Shift"), at(tap * 100 + 50));
  }
  EXPECT_EQ(recorder_key_down(recorder, key("Enter"), at(200)),
            (RecorderFinish{ChordList{"Shift", "Shift"}}));
}

TEST(ChordRecorder, FifthChordDroppedAndEditing) {
  ChordRecorder recorder;
  recorder_start(recorder);
  for (const char* name : {"a", "b", "c", "d", "e"})
    recorder_key_down(recorder, key(name, true), at(0));
  EXPECT_EQ(recorder.recorded, (ChordList{"Control+A", "Control+B", "Control+C", "Control+D"}));
  EXPECT_EQ(recorder_key_down(recorder, key("Escape"), at(10)), RecorderFinish{});

  // Backspace on an empty recording, then Enter: the shortcut is off.
  recorder_start(recorder);
  recorder_key_down(recorder, key("Backspace"), at(0));
  EXPECT_EQ(capture_field_text(recorder, {}, false, i18n::kEnglish), "Off");
  EXPECT_EQ(recorder_key_down(recorder, key("Enter"), at(10)), RecorderFinish{ChordList{}});
  // Enter with nothing recorded and nothing cleared changes nothing.
  recorder_start(recorder);
  EXPECT_EQ(capture_field_text(recorder, {}, false, i18n::kEnglish), "Press keys");
  EXPECT_EQ(recorder_key_down(recorder, key("Enter"), at(10)), RecorderFinish{});
}

TEST(ChordRecorder, FinishValidatesTheCandidate) {
  ChordRecorder recorder;
  EXPECT_EQ(chord_recorder_finish(recorder, ChordList{"Shift+A"}).chords, ChordList{"Shift+A"});
  EXPECT_FALSE(chord_recorder_finish(recorder, ChordList{"shift+a"}).chords);
  EXPECT_FALSE(chord_recorder_finish(recorder, ChordList{"A"}).chords);
  EXPECT_EQ(capture_field_text(recorder, {"Option", "Option"}, true, i18n::kEnglish),
            "Custom\u2026");
  EXPECT_EQ(capture_field_text(recorder, {"Control+Option+V"}, true, i18n::kEnglish), "Ctrl Alt V");
}

}  // namespace
}  // namespace kiv::keys
