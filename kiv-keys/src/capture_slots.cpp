#include "kiv-keys/capture_slots.h"

#include <algorithm>

#include "base/utf8.h"
#include "kiv-keys/chord_text.h"
#include "unicode_text.h"

namespace kiv::keys {
namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMaxChordUnits = 48;

bool contains(const std::vector<ChordList>& lists, const ChordList& list) {
  return std::find(lists.begin(), lists.end(), list) != lists.end();
}

std::vector<ChordList> non_empty(const std::vector<ChordList>& lists) {
  std::vector<ChordList> out;
  for (const ChordList& list : lists)
    if (!list.empty()) out.push_back(list);
  return out;
}

bool is_valid_step(const std::string& text) {
  return parse_modifier_name(text).has_value() || has_modifier_prefix(text);
}

bool is_empty_array(const Json* value) {
  return value && value->is_array() && value->empty();
}

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

Json to_json(const ChordList& list) {
  Json array = Json::array();
  for (const std::string& text : list) array.push_back(text);
  return array;
}

ChordList pair_of(const char* word) {
  return {word, word};
}

}  // namespace

ChordList default_capture_chords(CaptureSlot slot) {
  switch (slot) {
    case kCaptureSlot:
      return pair_of("Shift");
    case kVoiceSlot:
      return {"Control+Option+V"};
    case kDrawSlot:
      return {"Control+Option+D"};
    case kNoteSlot:
      return {"Control+Option+N"};
    case kAnnotateSlot:
      return {"Control+Option+A"};
    case kDictateSlot:
      return {"Control+Command"};
    case kEditSlot:
      return {};
  }
  return {};
}

bool is_modifier_double_tap(const ChordList& list) {
  return list == pair_of("Option") || list == pair_of("Control") || list == pair_of("Command");
}

ChordList read_capture_chords(const Json* value) {
  if (!value || !value->is_array()) return {};
  ChordList list;
  for (const Json& entry : *value) {
    if (!entry.is_string()) return {};
    const std::string& text = entry.get_ref<const std::string&>();
    if (text.empty() || kiv::utf16_length(text) >= kMaxChordUnits) continue;
    list.push_back(text);
  }
  if (list.empty() || list.size() > 4) return {};
  if (!std::all_of(list.begin(), list.end(), is_valid_step)) return {};
  return list;
}

ChordList read_capture_double_tap(const Json* capture, const Json* chord) {
  if (is_empty_array(capture)) return {};
  if (ChordList list = read_capture_chords(capture); !list.empty()) return list;
  if (chord && chord->is_string()) {
    if (*chord == "control") return pair_of("Control");
    if (*chord == "option") return pair_of("Option");
  }
  return pair_of("Shift");
}

Json migrate_capture_default(const Json* value, const ChordList& default_list,
                             bool defaults_not_applied, const std::vector<ChordList>& others) {
  bool free = !contains(non_empty(others), default_list);
  if (value && value->is_array()) {
    if (!value->empty()) return *value;
    return defaults_not_applied && free ? to_json(default_list) : Json::array();
  }
  return free ? to_json(default_list) : Json::array();
}

ChordList read_voice_capture(const Json* migrated, const ChordList& capture) {
  ChordList list;
  if (migrated && migrated->is_array()) {
    list = read_capture_chords(migrated);
    if (list.empty()) return {};
  } else {
    list = default_capture_chords(kVoiceSlot);
  }
  if (list == capture) return free_double_tap_default({capture});
  return list;
}

ChordList read_capture_with_default(const Json* value, const ChordList& default_list,
                                    const std::vector<ChordList>& earlier) {
  if (is_empty_array(value)) return {};
  std::vector<ChordList> taken = non_empty(earlier);
  if (ChordList list = read_capture_chords(value); !list.empty() && !contains(taken, list))
    return list;
  if (contains(taken, default_list)) return free_double_tap_default(taken);
  return default_list;
}

ChordList read_edit_capture(const Json* value, const std::vector<ChordList>& six) {
  ChordList list = read_capture_chords(value);
  if (is_modifier_double_tap(list) && !contains(six, list)) return list;
  return {};
}

ChordList free_double_tap_default(const std::vector<ChordList>& lists) {
  for (const DoubleTapPreset& preset : kDoubleTapPresets) {
    ChordList pair = pair_of(preset.word);
    if (!contains(lists, pair)) return pair;
  }
  return {"Mod+Shift+V"};
}

CaptureSlots read_capture_slots(const Json& settings) {
  const Json* marker = member(settings, "captureDefaultsV1");
  bool not_applied = !(marker && marker->is_boolean() && marker->get<bool>());
  auto stored = [&](std::size_t slot) { return member(settings, kCaptureSlotKeys[slot]); };

  CaptureSlots slots;
  slots[kCaptureSlot] = read_capture_double_tap(stored(kCaptureSlot), member(settings, "chord"));

  // Slots 1 to 3 first turn a stale "off" back into the default once; the
  // slots after them count with their raw readings.
  auto others_for = [&](std::size_t slot) {
    std::vector<ChordList> others;
    for (std::size_t i = 0; i <= kDictateSlot; ++i) {
      if (i == slot) continue;
      others.push_back(i < slot ? slots[i] : read_capture_chords(stored(i)));
    }
    return others;
  };
  auto earlier = [&](std::size_t slot) {
    return std::vector<ChordList>(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(slot));
  };

  Json voice = migrate_capture_default(stored(kVoiceSlot), default_capture_chords(kVoiceSlot),
                                       not_applied, others_for(kVoiceSlot));
  slots[kVoiceSlot] = read_voice_capture(&voice, slots[kCaptureSlot]);
  for (CaptureSlot slot : {kDrawSlot, kNoteSlot}) {
    Json migrated = migrate_capture_default(stored(slot), default_capture_chords(slot), not_applied,
                                            others_for(slot));
    slots[slot] = read_capture_with_default(&migrated, default_capture_chords(slot), earlier(slot));
  }
  for (CaptureSlot slot : {kAnnotateSlot, kDictateSlot})
    slots[slot] =
        read_capture_with_default(stored(slot), default_capture_chords(slot), earlier(slot));
  slots[kEditSlot] = read_edit_capture(stored(kEditSlot), earlier(kEditSlot));
  return slots;
}

CaptureSlots set_capture_chord(const CaptureSlots& slots, CaptureSlot slot, const ChordList& list) {
  CaptureSlots out = slots;
  out[slot] = list;
  std::vector<ChordList> taken;
  if (!list.empty()) taken.push_back(list);
  for (std::size_t i = 0; i < kCaptureSlotCount; ++i) {
    if (i == slot || out[i].empty()) continue;
    if (contains(taken, out[i])) out[i] = free_double_tap_default(taken);
    taken.push_back(out[i]);
  }
  ChordList& edit = out[kEditSlot];
  if (!edit.empty() && !is_modifier_double_tap(edit)) {
    edit.clear();
    if (slot != kEditSlot) {
      std::vector<ChordList> used(out.begin(), out.end());
      for (const char* word : {"Option", "Control", "Command"}) {
        if (!contains(used, pair_of(word))) {
          edit = pair_of(word);
          break;
        }
      }
    }
  }
  return out;
}

}  // namespace kiv::keys
