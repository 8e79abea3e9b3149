#pragma once
// The seven global capture triggers: their defaults, how stored values are read
// without two actions sharing one trigger, and how one slot is reassigned.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kiv::keys {

// A key sequence: one to four chord texts pressed in turn; empty means off.
using ChordList = std::vector<std::string>;

enum CaptureSlot : std::size_t {
  kCaptureSlot = 0,
  kVoiceSlot = 1,
  kDrawSlot = 2,
  kNoteSlot = 3,
  kAnnotateSlot = 4,
  kDictateSlot = 5,
  kEditSlot = 6,
};
inline constexpr std::size_t kCaptureSlotCount = 7;
using CaptureSlots = std::array<ChordList, kCaptureSlotCount>;

// Settings keys of the slots, in slot order.
inline constexpr std::array<const char*, kCaptureSlotCount> kCaptureSlotKeys = {
    "capture",     "voiceCapture",   "drawCapture", "noteCapture",
    "annotateOut", "dictateCapture", "editCapture"};

struct DoubleTapPreset {
  const char* symbol;
  const char* word;
};
inline constexpr std::array<DoubleTapPreset, 4> kDoubleTapPresets = {
    {{"\u21e7", "Shift"}, {"\u2325", "Option"}, {"\u2303", "Control"}, {"\u2318", "Command"}}};

// The default of a slot; slot 0's depends on the older "chord" key, so use
// read_capture_double_tap for it.
ChordList default_capture_chords(CaptureSlot slot);

bool is_modifier_double_tap(const ChordList& list);

// `value` is the stored JSON value, or nullptr when the key is missing.
ChordList read_capture_chords(const nlohmann::ordered_json* value);
ChordList read_capture_double_tap(const nlohmann::ordered_json* capture,
                                  const nlohmann::ordered_json* chord);
nlohmann::ordered_json migrate_capture_default(const nlohmann::ordered_json* value,
                                               const ChordList& default_list,
                                               bool defaults_not_applied,
                                               const std::vector<ChordList>& others);
ChordList read_voice_capture(const nlohmann::ordered_json* migrated, const ChordList& capture);
ChordList read_capture_with_default(const nlohmann::ordered_json* value,
                                    const ChordList& default_list,
                                    const std::vector<ChordList>& earlier);
ChordList read_edit_capture(const nlohmann::ordered_json* value, const std::vector<ChordList>& six);
ChordList free_double_tap_default(const std::vector<ChordList>& lists);

// All seven slots of a parsed settings object, in slot order, each settled
// against the ones before it.
CaptureSlots read_capture_slots(const nlohmann::ordered_json& settings);

CaptureSlots set_capture_chord(const CaptureSlots& slots, CaptureSlot slot, const ChordList& list);

}  // namespace kiv::keys
