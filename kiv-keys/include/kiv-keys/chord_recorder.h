#pragma once
// The settings window's shortcut recorder: while a capture shortcut field
// records, the keys pressed become a chord list ("Control+Option+V", or
// ["Shift", "Shift"] for a double tap), committed 700 ms after the last
// change. Runs on the settings window's thread; pure like the rest of
// kiv-keys.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "kiv-i18n/ui_language.h"
#include "kiv-keys/capture_key_event.h"
#include "kiv-keys/capture_slots.h"
#include "kiv-keys/chord_text.h"

namespace kiv::keys {

inline constexpr std::chrono::milliseconds kRecorderCommitDelay{700};
inline constexpr std::size_t kMaxRecordedChords = 4;

struct ChordRecorder {
  bool recording = false;
  ChordList recorded;
  // "Control", "Option", "Shift", "Command" in the order pressed.
  std::vector<std::string> held_words;
  std::optional<ChordList> pending;  // committed at `commit_at`
  Instant commit_at{};
  bool cleared = false;            // the user deleted the last chord
  bool chord_during_hold = false;  // a keyed chord was recorded while modifiers are down
};

// How recording ended: the list to store (empty = the shortcut is off), or
// none when the setting stays as it was.
struct RecorderFinish {
  std::optional<ChordList> chords;
  bool operator==(const RecorderFinish&) const = default;
};

void recorder_start(ChordRecorder& recorder);
// A finish when the key ended recording (Enter commits, Escape cancels).
std::optional<RecorderFinish> recorder_key_down(ChordRecorder& recorder,
                                                const BindingKeyEvent& event, Instant now);
void recorder_modifier_released(ChordRecorder& recorder, const BindingKeyEvent& event, Instant now);
// Validates `candidate` and ends recording.
RecorderFinish chord_recorder_finish(ChordRecorder& recorder,
                                     const std::optional<ChordList>& candidate);
// The pending result once its commit time has come (then recording ends).
std::optional<RecorderFinish> recorder_commit_due(ChordRecorder& recorder, Instant now);

// One of the four double taps a preset chooser offers, Shift's included.
bool is_double_tap_preset(const ChordList& chords);

// The field's text: while recording "Off" / "Press keys" / the recorded
// chords; otherwise the stored list, or "Custom…" for a double-tap preset
// when the field is shown as a preset chooser.
std::string capture_field_text(const ChordRecorder& recorder, const ChordList& stored,
                               bool preset_chooser, i18n::UiLanguage language);

}  // namespace kiv::keys
