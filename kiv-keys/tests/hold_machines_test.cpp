#include "kiv-keys/hold_machines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kiv::keys {
namespace {

using std::chrono::milliseconds;

constexpr auto kDown = CaptureKeyKind::key_down;
constexpr auto kUp = CaptureKeyKind::key_up;
constexpr auto kMods = CaptureKeyKind::modifiers_changed;
constexpr std::uint16_t kV = 9;
constexpr std::uint16_t kA = 0;
constexpr std::uint64_t kCtrl = 0x40001;
constexpr std::uint64_t kCtrlAlt = 0x40001 | 0x80020;
constexpr std::uint64_t kShiftDown = 0x20002;

Instant at(int ms) {
  return Instant{} + milliseconds(1000 + ms);
}

struct Step {
  int ms;
  CaptureKeyEvent event;
};

std::vector<HoldResult> run_hold(const std::vector<std::string>& chords,
                                 const std::vector<Step>& steps) {
  HoldMatcher matcher{.key = chord_hold_key(chords)};
  std::vector<HoldResult> results;
  int pressed_ms = 0;
  for (const Step& step : steps) {
    // The router marks a press held once 180 ms have passed.
    if (matcher.pressed && step.ms - pressed_ms >= 180) matcher.held = true;
    const HoldResult result = hold_matcher_step(matcher, step.event);
    if (result != HoldResult::nothing) results.push_back(result);
    if (result == HoldResult::press) pressed_ms = step.ms;
  }
  return results;
}

using HR = HoldResult;

TEST(HoldMatcher, KeyedAndModifierChords) {
  struct Case {
    const char* name;
    std::vector<std::string> chords;
    std::vector<Step> steps;
    std::vector<HoldResult> expected;
  };
  const std::vector<Case> cases = {
      {"tap of a keyed chord toggles",
       {"Control+Option+V"},
       {{0, {kCtrl, 59, kMods}},
        {10, {kCtrlAlt, 58, kMods}},
        {20, {kCtrlAlt, kV, kDown}},
        {100, {kCtrlAlt, kV, kUp}}},
       {HR::press, HR::tap}},
      {"held keyed chord finishes on release, auto-repeat ignored",
       {"Control+Option+V"},
       {{0, {kCtrlAlt, kV, kDown}}, {150, {kCtrlAlt, kV, kDown}}, {300, {kCtrlAlt, kV, kUp}}},
       {HR::press, HR::finish}},
      {"releasing Option while held finishes",
       {"Control+Option+V"},
       {{0, {kCtrlAlt, kV, kDown}}, {300, {kCtrl, 58, kMods}}},
       {HR::press, HR::finish}},
      {"another key while held cancels",
       {"Control+Option+V"},
       {{0, {kCtrlAlt, kV, kDown}}, {300, {kCtrlAlt, kA, kDown}}},
       {HR::press, HR::cancel}},
      {"another key before the hold is early",
       {"Control+Option+V"},
       {{0, {kCtrlAlt, kV, kDown}}, {50, {kCtrlAlt, kA, kDown}}},
       {HR::press, HR::early}},
      {"modifier chord starts and Shift added finishes",
       {"Control+Command"},
       {{0, {kCtrl, 59, kMods}},
        {20, {kCtrl | 0x100008, 55, kMods}},
        {300, {kCtrl | 0x100008 | kShiftDown, 56, kMods}}},
       {HR::press, HR::finish}},
      {"short press of a modifier chord is early, never a toggle",
       {"Control+Command"},
       {{0, {kCtrl, 59, kMods}}, {20, {kCtrl | 0x100008, 55, kMods}}, {60, {kCtrl, 55, kMods}}},
       {HR::press, HR::early}},
      {"no hold key never reacts", {}, {{0, {kCtrlAlt, kV, kDown}}}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(run_hold(c.chords, c.steps), c.expected) << c.name;
}

TEST(FnHold, ArmsLooksAfter200msAndFinishesOnRelease) {
  FnHold hold;
  EXPECT_EQ(fn_hold_key(hold, {kHoldKeyFlag, kHoldKey, kMods}, at(0)), FnHoldResult::arm);
  EXPECT_EQ(hold.deadline, at(200));
  // A timer that fires early moves the deadline to the press + 200 ms.
  EXPECT_FALSE(fn_hold_timer(hold, at(120)));
  EXPECT_EQ(hold.deadline, at(200));
  EXPECT_TRUE(fn_hold_timer(hold, at(200)));
  EXPECT_EQ(hold.phase, FnHoldPhase::holding);
  EXPECT_EQ(fn_hold_key(hold, {0, kHoldKey, kMods}, at(250)), FnHoldResult::finish);
  EXPECT_EQ(hold.phase, FnHoldPhase::idle);
}

TEST(FnHold, EarlyReleaseOrTypedKeyAbandonsTheHold) {
  FnHold released;
  fn_hold_key(released, {kHoldKeyFlag, kHoldKey, kMods}, at(0));
  EXPECT_EQ(fn_hold_key(released, {0, kHoldKey, kMods}, at(150)), FnHoldResult::nothing);
  EXPECT_FALSE(fn_hold_timer(released, at(200)));

  FnHold typed;
  fn_hold_key(typed, {kHoldKeyFlag, kHoldKey, kMods}, at(0));
  EXPECT_EQ(fn_hold_key(typed, {kHoldKeyFlag, kA, kDown}, at(100)), FnHoldResult::nothing);
  EXPECT_FALSE(typed.deadline);
  EXPECT_EQ(fn_hold_key(typed, {0, kHoldKey, kMods}, at(300)), FnHoldResult::nothing);

  FnHold dictating;
  fn_hold_key(dictating, {kHoldKeyFlag, kHoldKey, kMods}, at(0));
  ASSERT_TRUE(fn_hold_timer(dictating, at(200)));
  EXPECT_EQ(fn_hold_key(dictating, {kHoldKeyFlag, kA, kDown}, at(300)), FnHoldResult::cancel);
}

std::vector<int> completions(const std::vector<std::string>& chords,
                             const std::vector<Step>& steps) {
  SequenceMatcher matcher;
  matcher.steps = chord_shortcut_keys(chords);
  std::vector<int> done;
  for (const Step& step : steps)
    if (sequence_matcher_step(matcher, step.event, at(step.ms))) done.push_back(step.ms);
  return done;
}

std::vector<Step> shift_taps(std::initializer_list<int> starts) {
  std::vector<Step> steps;
  for (int start : starts) {
    steps.push_back({start, {kShiftDown, kShiftKey, kMods}});
    steps.push_back({start + 50, {0, kShiftKey, kMods}});
  }
  return steps;
}

TEST(SequenceMatcher, DoubleTapsAndPressChords) {
  const std::vector<std::string> shift_shift = {"Shift", "Shift"};
  EXPECT_EQ(completions(shift_shift, shift_taps({0, 200})), (std::vector<int>{250}));
  // 500 ms between the taps: the second tap starts a new sequence.
  EXPECT_EQ(completions(shift_shift, shift_taps({0, 550})), (std::vector<int>{}));
  EXPECT_EQ(completions(shift_shift, shift_taps({0, 550, 700})), (std::vector<int>{750}));
  // Control joining the second tap resets the sequence; the next tap is a first one again.
  EXPECT_EQ(completions(shift_shift, {{0, {kShiftDown, kShiftKey, kMods}},
                                      {50, {0, kShiftKey, kMods}},
                                      {100, {kShiftDown, kShiftKey, kMods}},
                                      {110, {kShiftDown | kCtrl, 59, kMods}},
                                      {120, {kCtrl, kShiftKey, kMods}},
                                      {130, {0, 59, kMods}},
                                      {200, {kShiftDown, kShiftKey, kMods}},
                                      {250, {0, kShiftKey, kMods}}}),
            (std::vector<int>{}));
  // A keyed press chord completes on its key-down; repeated modifiers do not matter.
  EXPECT_EQ(completions({"Control+Option+N"}, {{0, {kCtrl, 59, kMods}},
                                               {10, {kCtrlAlt, 58, kMods}},
                                               {20, {kCtrlAlt, 45, kDown}},
                                               {30, {kCtrlAlt, 45, kUp}},
                                               {40, {kCtrlAlt, 45, kDown}}}),
            (std::vector<int>{20, 40}));
  // The wrong modifiers never complete.
  EXPECT_EQ(completions({"Control+Option+N"}, {{20, {kCtrl, 45, kDown}}}), (std::vector<int>{}));
}

}  // namespace
}  // namespace kiv::keys
