/*
 * Feeds hand-written key events to the capture key router and compares the whole list of commands
 * it posts. The test's own timer hook stores callbacks instead of waiting, so each test decides
 * whether the hold delay ends before or after the next key. A press posts a provisional phase
 * first; a later release, timer, foreign key or reset then settles it. Commands returned by the
 * release and rebuild functions are checked apart from the posted ones.
 */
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
  // This callback and the timer hook below both keep the address of this Router, so it must not be
  // copied or moved while they are in use.
  LaunchPoster poster = std::make_shared<const std::function<void(LaunchCommand)>>(
      [this](LaunchCommand command) { posted.emplace_back(command.kind, command.phase); });

  explicit Router(const keys::CaptureSlots& slots) {
    // The requested instant is ignored; a callback runs only when fire_timers() is called. The
    // hook is set before any key can start a timer.
    state->start_timer = [this](keys::Instant, std::function<void()> fire) {
      timers.push_back(std::move(fire));
    };
    rebuild_capture_keys(*state, slots, false);
  }
  void key(std::uint64_t flags, std::uint16_t code, CaptureKeyKind kind) {
    on_capture_key(state, poster, CaptureKeyEvent{flags, code, kind});
  }
  // Takes the list before running it, so a callback that starts a new timer can't disturb the
  // loop, and that timer waits for the next call. Callbacks of presses already settled are still
  // run, which is how the tests show that stale timers do nothing.
  void fire_timers() {
    auto due = std::move(timers);
    timers.clear();
    for (auto& fire : due) fire();
  }
};

constexpr std::uint64_t kCtrlAlt = 0x40001 | 0x80020;

// Both slots share one chord, so a single press posts two commands, voice_note before voice_edit.
keys::CaptureSlots voice_slots() {
  keys::CaptureSlots slots;
  slots[keys::kVoiceSlot] = {"Control+Option+V"};
  slots[keys::kEditSlot] = {"Control+Option+V"};
  return slots;
}

// Values of LaunchCommand::phase. A press opens with kProvisional and is settled by kToggle,
// kStart or kDiscard; kFinish or kCancel ends a hold that had started.
constexpr int kStart = 0, kFinish = 1, kCancel = 2, kToggle = 3, kProvisional = 4, kDiscard = 5;

// Each press records at once; what the press becomes keeps or drops that
// take.
TEST(CaptureKeyRouter, APressRecordsAtOnceAndATapKeepsItAsTheToggle) {
  Router router(voice_slots());
  router.key(kCtrlAlt, 9, CaptureKeyKind::key_down);
  EXPECT_EQ(router.posted, (std::vector<Posted>{{LaunchKind::voice_note, kProvisional},
                                                {LaunchKind::voice_edit, kProvisional}}));
  // The release comes before the timer, so the press counts as a tap. The timer fired afterwards
  // must add nothing after the two toggles.
  router.key(kCtrlAlt, 9, CaptureKeyKind::key_up);
  router.fire_timers();
  EXPECT_EQ(router.posted, (std::vector<Posted>{{LaunchKind::voice_note, kProvisional},
                                                {LaunchKind::voice_edit, kProvisional},
                                                {LaunchKind::voice_note, kToggle},
                                                {LaunchKind::voice_edit, kToggle}}));
}

TEST(CaptureKeyRouter, HoldStartsWhenTheTimerConfirmsAndReleaseFinishes) {
  Router router(voice_slots());
  router.key(kCtrlAlt, 9, CaptureKeyKind::key_down);
  // With the timer run first, the same release now finishes a hold instead of toggling.
  router.fire_timers();
  router.key(kCtrlAlt, 9, CaptureKeyKind::key_up);
  EXPECT_EQ(router.posted, (std::vector<Posted>{{LaunchKind::voice_note, kProvisional},
                                                {LaunchKind::voice_edit, kProvisional},
                                                {LaunchKind::voice_note, kStart},
                                                {LaunchKind::voice_edit, kStart},
                                                {LaunchKind::voice_note, kFinish},
                                                {LaunchKind::voice_edit, kFinish}}));
}

// The press that turns out to be part of something else: another key
// before the hold is confirmed discards its take, after it cancels.
TEST(CaptureKeyRouter, AnotherKeyDiscardsAnUnconfirmedPressAndCancelsAHold) {
  keys::CaptureSlots slots;
  slots[keys::kDictateSlot] = {"Control+Command"};
  Router router(slots);
  constexpr std::uint64_t kCtrlCmd = 0x40001 | 0x100008;
  // Control alone matches no slot, so nothing is posted until code 55 completes the chord on the
  // next line.
  router.key(0x40001, 59, CaptureKeyKind::modifiers_changed);
  router.key(kCtrlCmd, 55, CaptureKeyKind::modifiers_changed);
  // The foreign key arrives before the timer and turns the provisional take into a discard; the
  // timer fired next finds nothing left to confirm.
  router.key(kCtrlCmd, 123, CaptureKeyKind::key_down);  // Control+Super+Left
  router.fire_timers();
  router.key(kCtrlCmd, 123, CaptureKeyKind::key_up);
  router.key(0x40001, 55, CaptureKeyKind::modifiers_changed);
  // Super pressed again and let go before the hold delay: a modifier
  // chord's short tap does nothing but drop its take.
  router.key(kCtrlCmd, 55, CaptureKeyKind::modifiers_changed);
  router.key(0x40001, 55, CaptureKeyKind::modifiers_changed);
  router.fire_timers();
  // The third press is confirmed by its timer, so the key that follows cancels a running hold
  // (kStart, then kCancel) where the first press got kDiscard.
  router.key(kCtrlCmd, 55, CaptureKeyKind::modifiers_changed);
  router.fire_timers();
  router.key(kCtrlCmd, 0, CaptureKeyKind::key_down);
  EXPECT_EQ(router.posted, (std::vector<Posted>{{LaunchKind::dictate, kProvisional},
                                                {LaunchKind::dictate, kDiscard},
                                                {LaunchKind::dictate, kProvisional},
                                                {LaunchKind::dictate, kDiscard},
                                                {LaunchKind::dictate, kProvisional},
                                                {LaunchKind::dictate, kStart},
                                                {LaunchKind::dictate, kCancel}}));
}

TEST(CaptureKeyRouter, ReleasedHoldsAndRebuildsDiscardUnconfirmedPressesAndStaleTheirTimers) {
  Router router(voice_slots());
  const std::vector<LaunchCommand> discards = {{LaunchKind::voice_note, kDiscard},
                                               {LaunchKind::voice_edit, kDiscard}};
  router.key(kCtrlAlt, 9, CaptureKeyKind::key_down);
  // The discards are returned, not posted: the caller has to deliver them, and router.posted stays
  // without them.
  EXPECT_EQ(release_capture_holds(*router.state), discards);
  router.fire_timers();
  router.key(kCtrlAlt, 9, CaptureKeyKind::key_down);
  // Rebuilding forgets the press even though the new slots equal the old ones, so the timer and
  // key-up below find no press to act on.
  EXPECT_EQ(rebuild_capture_keys(*router.state, voice_slots(), false), discards);
  router.fire_timers();
  router.key(kCtrlAlt, 9, CaptureKeyKind::key_up);
  // Only the two presses' own provisional starts: no timer and no release
  // reached the forgotten presses.
  EXPECT_EQ(router.posted, (std::vector<Posted>{{LaunchKind::voice_note, kProvisional},
                                                {LaunchKind::voice_edit, kProvisional},
                                                {LaunchKind::voice_note, kProvisional},
                                                {LaunchKind::voice_edit, kProvisional}}));
  // A confirmed hold is no provisional take: nothing to discard.
  router.key(kCtrlAlt, 9, CaptureKeyKind::key_down);
  router.fire_timers();
  EXPECT_EQ(release_capture_holds(*router.state), std::vector<LaunchCommand>{});
}

TEST(CaptureKeyRouter, EscapeShowsTheWindowOnlyWhileAVoiceCaptureRuns) {
  Router router(keys::CaptureSlots{});
  // The first Escape comes while voice_active is false and posts nothing, so the single
  // cancel_voice belongs to the second. No slot is needed for it.
  router.key(0, 53, CaptureKeyKind::key_down);
  router.state->voice_active = true;
  router.key(0, 53, CaptureKeyKind::key_down);
  EXPECT_EQ(router.posted, (std::vector<Posted>{{LaunchKind::cancel_voice, 0}}));
}

TEST(CaptureKeyRouter, RawKeysNeededForKeyStepsOrHoldChords) {
  keys::CaptureSlots slots;
  // A double tap of Shift can be followed from modifier events alone. Adding one chord with an
  // ordinary key is enough to need every key.
  slots[keys::kCaptureSlot] = {"Shift", "Shift"};
  EXPECT_FALSE(needs_raw_keys(slots));
  slots[keys::kNoteSlot] = {"Control+Option+N"};
  EXPECT_TRUE(needs_raw_keys(slots));
  EXPECT_TRUE(needs_raw_keys(voice_slots()));
}

}  // namespace
}  // namespace kiv::os
