#include "kiv-keys/capture_slots.h"

#include <gtest/gtest.h>

namespace kiv::keys {
namespace {

using Json = nlohmann::ordered_json;

CaptureSlots slots_of(const char* settings_json) {
  return read_capture_slots(Json::parse(settings_json));
}

const ChordList kShiftTap{"Shift", "Shift"};
const ChordList kOptionTap{"Option", "Option"};

TEST(CaptureSlots, DefaultsWithNoStoredKeys) {
  CaptureSlots expected{kShiftTap,
                        {"Control+Option+V"},
                        {"Control+Option+D"},
                        {"Control+Option+N"},
                        {"Control+Option+A"},
                        {"Control+Command"},
                        {}};
  EXPECT_EQ(slots_of("{}"), expected);
}

TEST(CaptureSlots, ReadsStoredValuesAndSettlesConflicts) {
  struct Case {
    const char* settings;
    CaptureSlot slot;
    ChordList expected;
  };
  const Case cases[] = {
      {R"({"capture": []})", kCaptureSlot, {}},
      {R"({"chord": "option"})", kCaptureSlot, kOptionTap},
      {R"({"chord": "Option"})", kCaptureSlot, kShiftTap},
      {R"({"voiceCapture": [], "captureDefaultsV1": true})", kVoiceSlot, {}},
      {R"({"voiceCapture": []})", kVoiceSlot, {"Control+Option+V"}},
      {R"({"voiceCapture": [], "captureDefaultsV1": false})", kVoiceSlot, {"Control+Option+V"}},
      // The note slot holds voice's default, so voice stays off and note keeps it.
      {R"({"noteCapture": ["Control+Option+V"]})", kVoiceSlot, {}},
      {R"({"noteCapture": ["Control+Option+V"]})", kNoteSlot, {"Control+Option+V"}},
      {R"({"drawCapture": ["Shift", "Shift"]})", kDrawSlot, {"Control+Option+D"}},
      {R"({"annotateOut": ["Control+Option+N"], "noteCapture": ["Control+Option+N"]})",
       kAnnotateSlot,
       {"Control+Option+A"}},
      // A stored key that holds another slot's default turns that slot off.
      {R"({"annotateOut": ["Control+Option+N"]})", kNoteSlot, {}},
      {R"({"dictateCapture": ["Control+Option+V"], "annotateOut": ["Control+Command"],
          "voiceCapture": ["Control+Option+V"]})",
       kDictateSlot, kOptionTap},
      {R"({"drawCapture": ["A", "B"]})", kDrawSlot, {"Control+Option+D"}},
      {R"({"drawCapture": ["Shift+1","Shift+2","Shift+3","Shift+4","Shift+5"]})",
       kDrawSlot,
       {"Control+Option+D"}},
      {R"({"drawCapture": ["V"]})", kDrawSlot, {"Control+Option+D"}},
      {R"({"drawCapture": ["Control+Option+X", ""]})", kDrawSlot, {"Control+Option+X"}},
      {R"({"editCapture": ["Shift", "Shift"]})", kEditSlot, {}},
      {R"({"editCapture": ["Option", "Option"]})", kEditSlot, kOptionTap},
      {R"({"editCapture": ["Option", "Option"], "capture": ["Option", "Option"]})", kEditSlot, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(slots_of(c.settings)[c.slot], c.expected) << c.settings;
}

TEST(CaptureSlots, DropsOverlongStepsBeforeCounting) {
  std::string long_step = "Control+" + std::string(40, 'X');  // 48 UTF-16 units
  Json settings = {{"drawCapture", Json::array({long_step, "Control+Option+Q"})}};
  EXPECT_EQ(read_capture_slots(settings)[kDrawSlot], ChordList{"Control+Option+Q"});
}

TEST(CaptureSlots, CollidingDefaultFallsToModShiftVWhenAllTapsAreTaken) {
  Json settings = Json::parse(R"({"capture": ["Shift","Shift"], "voiceCapture": ["Option","Option"],
      "drawCapture": ["Control","Control"], "noteCapture": ["Command","Command"],
      "annotateOut": ["Control+Command"], "captureDefaultsV1": true})");
  EXPECT_EQ(read_capture_slots(settings)[kDictateSlot], ChordList{"Mod+Shift+V"});
  EXPECT_EQ(free_double_tap_default(
                {kShiftTap, kOptionTap, {"Control", "Control"}, {"Command", "Command"}}),
            ChordList{"Mod+Shift+V"});
}

TEST(CaptureSlots, SettingASlotMovesTheOneThatHeldIt) {
  CaptureSlots slots = slots_of("{}");
  slots[kNoteSlot] = kOptionTap;
  CaptureSlots out = set_capture_chord(slots, kDrawSlot, kShiftTap);
  EXPECT_EQ(out[kDrawSlot], kShiftTap);
  EXPECT_EQ(out[kCaptureSlot], kOptionTap);
  EXPECT_EQ(out[kNoteSlot], (ChordList{"Control", "Control"}));
}

TEST(CaptureSlots, VoiceEditOnlyKeepsModifierDoubleTaps) {
  CaptureSlots slots = slots_of("{}");
  EXPECT_TRUE(set_capture_chord(slots, kEditSlot, {"Control+Option+E"})[kEditSlot].empty());
  EXPECT_EQ(set_capture_chord(slots, kEditSlot, kOptionTap)[kEditSlot], kOptionTap);
  slots[kEditSlot] = {"Control+Option+E"};
  EXPECT_EQ(set_capture_chord(slots, kDrawSlot, {"Control+Option+W"})[kEditSlot], kOptionTap);
}

}  // namespace
}  // namespace kiv::keys
