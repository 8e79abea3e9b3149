#include "kiv-os/capture_key_router.h"

#include <gtest/gtest.h>

#include <vector>

namespace kiv::os {
namespace {

using keys::CaptureKeyEvent;
using keys::CaptureKeyKind;
using Posted = std::pair<LaunchKind, int>;

// The router with timers the test fires by hand.
struct Router {
  std::shared_ptr<CaptureKeyState> state = std::make_shared<CaptureKeyState>();
  std::vector<std::function<void()>> timers;
  std::vector<Posted> posted;
  LaunchPoster poster = std::make_shared<const std::function<void(LaunchCommand)>>(
      [this](LaunchCommand command) { posted.emplace_back(command.kind, command.phase); });

  explicit Router(const keys::CaptureSlots& slots) {
    state->start_timer = [this](keys::Instant, std::function<void()> fire) {
      timers.push_back(std::move(fire));
    };
    rebuild_capture_keys(*state, slots, false);
  }
  void key(std::uint64_t flags, std::uint16_t code, CaptureKeyKind kind) {
    on_capture_key(state, poster, CaptureKeyEvent{flags, code, kind});
  }
  void fire_timers() {
    auto due = std::move(timers);
    timers.clear();
    for (auto& fire : due) fire();
  }
};

constexpr std::uint64_t kCtrlAlt = 0x40001 | 0x80020;

keys::CaptureSlots voice_slots() {
  keys::CaptureSlots slots;
  slots[keys::kVoiceSlot] = {"Control+Option+V"};
  slots[keys::kEditSlot] = {"Control+Option+V"};
  return slots;
}

TEST(CaptureKeyRouter, TapTogglesAndALateTimerDoesNothing) {
  Router router(voice_slots());
  router.key(kCtrlAlt, 9, CaptureKeyKind::key_down);
  router.key(kCtrlAlt, 9, CaptureKeyKind::key_up);
  router.fire_timers();
  EXPECT_EQ(router.posted,
            (std::vector<Posted>{{LaunchKind::voice_note, 3}, {LaunchKind::voice_edit, 3}}));
}

TEST(CaptureKeyRouter, HoldStartsWhenTheTimerConfirmsAndReleaseFinishes) {
  Router router(voice_slots());
  router.key(kCtrlAlt, 9, CaptureKeyKind::key_down);
  router.fire_timers();
  router.key(kCtrlAlt, 9, CaptureKeyKind::key_up);
  EXPECT_EQ(router.posted, (std::vector<Posted>{{LaunchKind::voice_note, 0},
                                                {LaunchKind::voice_edit, 0},
                                                {LaunchKind::voice_note, 1},
                                                {LaunchKind::voice_edit, 1}}));
}

TEST(CaptureKeyRouter, ReleasedHoldsAndRebuildsMakePendingTimersStale) {
  Router router(voice_slots());
  router.key(kCtrlAlt, 9, CaptureKeyKind::key_down);
  release_capture_holds(*router.state);
  router.fire_timers();
  router.key(kCtrlAlt, 9, CaptureKeyKind::key_down);
  rebuild_capture_keys(*router.state, voice_slots(), false);
  router.fire_timers();
  router.key(kCtrlAlt, 9, CaptureKeyKind::key_up);
  EXPECT_EQ(router.posted, std::vector<Posted>{});
}

TEST(CaptureKeyRouter, EscapeShowsTheWindowOnlyWhileAVoiceCaptureRuns) {
  Router router(keys::CaptureSlots{});
  router.key(0, 53, CaptureKeyKind::key_down);
  router.state->voice_active = true;
  router.key(0, 53, CaptureKeyKind::key_down);
  EXPECT_EQ(router.posted, (std::vector<Posted>{{LaunchKind::cancel_voice, 0}}));
}

TEST(CaptureKeyRouter, RawKeysNeededForKeyStepsOrHoldChords) {
  keys::CaptureSlots slots;
  slots[keys::kCaptureSlot] = {"Shift", "Shift"};
  EXPECT_FALSE(needs_raw_keys(slots));
  slots[keys::kNoteSlot] = {"Control+Option+N"};
  EXPECT_TRUE(needs_raw_keys(slots));
  EXPECT_TRUE(needs_raw_keys(voice_slots()));
}

}  // namespace
}  // namespace kiv::os
