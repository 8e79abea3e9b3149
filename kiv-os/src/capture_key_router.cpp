#include "kiv-os/capture_key_router.h"

#include <unistd.h>

#include <algorithm>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace kiv::os {
namespace {

using keys::CaptureKeyEvent;
using keys::Instant;

// At most one command per machine and event.
using Commands = std::vector<LaunchCommand>;

constexpr std::array<LaunchKind, 4> kChordKinds = {LaunchKind::capture, LaunchKind::quick_note,
                                                   LaunchKind::draw, LaunchKind::annotate};
constexpr std::array<LaunchKind, 3> kHoldKinds = {LaunchKind::voice_note, LaunchKind::dictate,
                                                  LaunchKind::voice_edit};
constexpr std::uint16_t kEscapeKey = 53;

std::uint8_t phase(LaunchPhase value) {
  return static_cast<std::uint8_t>(value);
}

void post_all(const LaunchPoster& poster, const Commands& commands) {
  for (const LaunchCommand& command : commands) (*poster)(command);
}

// 180 ms after a press: still the same press, so it is held.
void confirm_hold(const std::shared_ptr<CaptureKeyState>& state, const LaunchPoster& poster,
                  std::size_t mode, std::uint64_t generation) {
  {
    std::lock_guard lock(state->mutex);
    HoldRecord& hold = state->holds[mode];
    if (hold.generation != generation) return;
    hold.matcher.held = hold.matcher.pressed;
    hold.started = true;
  }
  (*poster)(LaunchCommand{kHoldKinds[mode], phase(LaunchPhase::start)});
}

void spawn_hold_timer(const std::shared_ptr<CaptureKeyState>& state, const LaunchPoster& poster,
                      std::uint64_t generation, std::optional<Instant> deadline);

// 500 ms into a hold-key dictation: programs that began recording since the
// press are noted for the conflict banner.
void audio_source_watch(std::shared_ptr<RecordingBaseline> baseline, std::uint64_t generation,
                        std::string pactl, LaunchPoster poster) {
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::vector<RecordingProcess> now = list_recording_processes(pactl);
  std::vector<RecordingProcess> newcomers;
  {
    std::lock_guard lock(baseline->mutex);
    std::optional<std::vector<RecordingProcess>> before =
        std::exchange(baseline->list, std::nullopt);
    if (!before || baseline->generation != generation) return;
    for (const RecordingProcess& process : now) {
      const bool known =
          std::any_of(before->begin(), before->end(),
                      [&](const RecordingProcess& p) { return p.pid == process.pid; });
      if (!known && process.pid != static_cast<std::uint32_t>(::getpid()))
        newcomers.push_back(process);
    }
  }
  for (const RecordingProcess& process : newcomers) {
    std::string name = process_name(process.pid);
    if (name.empty()) continue;
    const auto known = recording_apps();
    if (std::any_of(known.begin(), known.end(),
                    [&](const RecordingApp& app) { return app.executable == process.executable; }))
      continue;
    note_recording_app({process.executable, std::move(name)});
    (*poster)(LaunchCommand{LaunchKind::refresh_permissions, 0});
  }
}

void hold_timer_fired(const std::shared_ptr<CaptureKeyState>& state, const LaunchPoster& poster,
                      std::uint64_t generation) {
  bool start = false;
  std::optional<Instant> again;
  {
    std::lock_guard lock(state->mutex);
    if (state->fn_generation != generation) return;
    start = keys::fn_hold_timer(state->fn_hold, std::chrono::steady_clock::now());
    again = state->fn_hold.deadline;
  }
  if (start) {
    std::uint64_t recorders_generation = 0;
    {
      std::lock_guard lock(state->recorders->mutex);
      recorders_generation = state->recorders->generation;
    }
    std::thread(audio_source_watch, state->recorders, recorders_generation, state->pactl, poster)
        .detach();
    (*poster)(LaunchCommand{LaunchKind::dictate, phase(LaunchPhase::start)});
    return;
  }
  spawn_hold_timer(state, poster, generation, again);
}

void spawn_hold_timer(const std::shared_ptr<CaptureKeyState>& state, const LaunchPoster& poster,
                      std::uint64_t generation, std::optional<Instant> deadline) {
  if (!deadline) return;
  state->start_timer(*deadline,
                     [state, poster, generation] { hold_timer_fired(state, poster, generation); });
}

void feed_holds(const std::shared_ptr<CaptureKeyState>& state, const LaunchPoster& poster,
                const CaptureKeyEvent& event, Instant now, Commands& commands) {
  for (std::size_t mode = 0; mode < state->holds.size(); ++mode) {
    HoldRecord& hold = state->holds[mode];
    const LaunchKind kind = kHoldKinds[mode];
    // A release timed after the hold delay whose timer is late: the hold
    // starts now (and its timer goes stale), so the release finishes it.
    if (event.kind == keys::CaptureKeyKind::key_up && hold.matcher.pressed && !hold.matcher.held &&
        now - hold.pressed_at >= keys::kHoldChordDelay) {
      hold.generation += 1;
      hold.matcher.held = true;
      hold.started = true;
      commands.push_back({kind, phase(LaunchPhase::start)});
    }
    switch (keys::hold_matcher_step(hold.matcher, event)) {
      case keys::HoldResult::press: {
        hold.generation += 1;
        hold.pressed_at = now;
        // Recording starts with the press; waiting for the hold's
        // confirmation would lose the first words.
        commands.push_back({kind, phase(LaunchPhase::provisional_start)});
        const std::uint64_t generation = hold.generation;
        state->start_timer(now + keys::kHoldChordDelay, [state, poster, mode, generation] {
          confirm_hold(state, poster, mode, generation);
        });
        break;
      }
      case keys::HoldResult::cancel:
        hold.started = false;
        commands.push_back({kind, phase(LaunchPhase::cancel)});
        break;
      case keys::HoldResult::early:
        hold.generation += 1;
        commands.push_back({kind, phase(LaunchPhase::discard_provisional)});
        break;
      case keys::HoldResult::finish:
        hold.started = false;
        commands.push_back({kind, phase(LaunchPhase::finish)});
        break;
      case keys::HoldResult::tap:
        hold.generation += 1;
        commands.push_back({kind, phase(LaunchPhase::toggle)});
        break;
      case keys::HoldResult::nothing:
        break;
    }
  }
}

}  // namespace

TimerStarter sleeping_thread_timer() {
  return [](Instant deadline, std::function<void()> fire) {
    std::thread([deadline, fire = std::move(fire)] {
      std::this_thread::sleep_until(deadline);
      fire();
    }).detach();
  };
}

namespace {

// A press not yet confirmed as a hold that is forgotten has its take
// dropped: no release will ever end it.
void discard_unconfirmed(const HoldRecord& hold, std::size_t mode, Commands& discards) {
  if (hold.matcher.pressed && !hold.started)
    discards.push_back({kHoldKinds[mode], phase(LaunchPhase::discard_provisional)});
}

}  // namespace

std::vector<LaunchCommand> rebuild_capture_keys(CaptureKeyState& state,
                                                const keys::CaptureSlots& slots,
                                                bool hold_to_dictate) {
  constexpr std::array<keys::CaptureSlot, 4> kChordSlots = {keys::kCaptureSlot, keys::kNoteSlot,
                                                            keys::kDrawSlot, keys::kAnnotateSlot};
  constexpr std::array<keys::CaptureSlot, 3> kHoldSlots = {keys::kVoiceSlot, keys::kDictateSlot,
                                                           keys::kEditSlot};
  std::lock_guard lock(state.mutex);
  for (std::size_t index = 0; index < kChordSlots.size(); ++index) {
    keys::SequenceMatcher matcher;
    matcher.steps = keys::chord_shortcut_keys(slots[kChordSlots[index]]);
    state.chords[index] = std::move(matcher);
  }
  Commands discards;
  for (std::size_t index = 0; index < kHoldSlots.size(); ++index) {
    HoldRecord& hold = state.holds[index];
    discard_unconfirmed(hold, index, discards);
    hold.matcher = keys::HoldMatcher{.key = keys::chord_hold_key(slots[kHoldSlots[index]])};
    hold.started = false;
    // Raised, never reset: a timer of a press before the rebuild stays stale.
    hold.generation += 1;
  }
  state.hold_to_dictate = hold_to_dictate;
  return discards;
}

std::vector<LaunchCommand> refresh_capture_keys(CaptureKeyState& state, KeyWatch& watch,
                                                const keys::CaptureSlots& slots,
                                                bool hold_to_dictate) {
  Commands discards = rebuild_capture_keys(state, slots, hold_to_dictate);
  key_watch_set_report_all(watch, needs_raw_keys(slots));
  return discards;
}

std::vector<LaunchCommand> release_capture_holds(CaptureKeyState& state) {
  std::lock_guard lock(state.mutex);
  Commands discards;
  for (std::size_t mode = 0; mode < state.holds.size(); ++mode) {
    HoldRecord& hold = state.holds[mode];
    discard_unconfirmed(hold, mode, discards);
    hold.matcher.pressed = false;
    hold.matcher.held = false;
    hold.started = false;
    hold.generation += 1;
  }
  return discards;
}

bool needs_raw_keys(const keys::CaptureSlots& slots) {
  for (keys::CaptureSlot slot :
       {keys::kCaptureSlot, keys::kNoteSlot, keys::kDrawSlot, keys::kAnnotateSlot}) {
    for (const keys::CaptureKeyStep& step : keys::chord_shortcut_keys(slots[slot]))
      if (std::holds_alternative<keys::KeyStep>(step)) return true;
  }
  for (keys::CaptureSlot slot : {keys::kVoiceSlot, keys::kDictateSlot, keys::kEditSlot})
    if (!std::holds_alternative<keys::HoldNone>(keys::chord_hold_key(slots[slot]))) return true;
  return false;
}

void on_capture_key(const std::shared_ptr<CaptureKeyState>& state, const LaunchPoster& poster,
                    const CaptureKeyEvent& event) {
  on_capture_key(state, poster, event, std::chrono::steady_clock::now());
}

void on_capture_key(const std::shared_ptr<CaptureKeyState>& state, const LaunchPoster& poster,
                    const CaptureKeyEvent& event, Instant now) {
  Commands commands;
  {
    std::lock_guard lock(state->mutex);
    if (state->voice_active && event.kind == keys::CaptureKeyKind::key_down &&
        event.key == kEscapeKey)
      commands.push_back({LaunchKind::cancel_voice, 0});
    for (std::size_t index = 0; index < state->chords.size(); ++index)
      if (keys::sequence_matcher_step(state->chords[index], event, now))
        commands.push_back({kChordKinds[index], phase(LaunchPhase::start)});
    feed_holds(state, poster, event, now, commands);
    if (state->watch_active && state->hold_to_dictate) {
      switch (keys::fn_hold_key(state->fn_hold, event, now)) {
        case keys::FnHoldResult::arm:
          refresh_recording_baseline(state->recorders, state->pactl);
          state->fn_generation += 1;
          spawn_hold_timer(state, poster, state->fn_generation, state->fn_hold.deadline);
          break;
        case keys::FnHoldResult::cancel:
          commands.push_back({LaunchKind::dictate, phase(LaunchPhase::cancel)});
          break;
        case keys::FnHoldResult::finish:
          commands.push_back({LaunchKind::dictate, phase(LaunchPhase::finish)});
          break;
        case keys::FnHoldResult::nothing:
          break;
      }
    }
  }
  post_all(poster, commands);
}

void end_lost_capture_press(const std::shared_ptr<CaptureKeyState>& state,
                            const LaunchPoster& poster, const CaptureKeyEvent& release,
                            Instant now) {
  Commands discards;
  {
    std::lock_guard lock(state->mutex);
    for (std::size_t mode = 0; mode < state->holds.size(); ++mode) {
      HoldRecord& hold = state->holds[mode];
      const auto* chord = std::get_if<keys::HoldKeyCode>(&hold.matcher.key);
      if (!chord || chord->key_code != release.key ||
          chord->modifier_flags != (release.flags & keys::kModifierMask) || !hold.matcher.pressed ||
          hold.matcher.held)
        continue;
      // Past the hold delay it is a hold whose timer is late; the release
      // below finishes it.
      if (now - hold.pressed_at >= keys::kHoldChordDelay) continue;
      hold.matcher.pressed = false;
      hold.generation += 1;
      discards.push_back({kHoldKinds[mode], phase(LaunchPhase::discard_provisional)});
    }
  }
  post_all(poster, discards);
  on_capture_key(state, poster, release, now);
}

void capture_key_callback(const std::shared_ptr<CaptureKeyState>& state, const LaunchPoster& poster,
                          const KeyWatchEvent& event) {
  if (const auto* key = std::get_if<CaptureKeyEvent>(&event)) {
    on_capture_key(state, poster, *key);
  } else if (const auto* status = std::get_if<KeyWatchStatus>(&event)) {
    bool portal_bound = false;
    {
      std::lock_guard lock(state->mutex);
      portal_bound = state->portal_bound;
    }
    if (status->code == KeyWatchStatus::could_not_start && portal_bound) return;
    (*poster)(LaunchCommand{LaunchKind::key_status, status->code});
  } else {
    std::lock_guard lock(state->mutex);
    state->watch_active = true;
  }
}

KeyWatchListener capture_key_listener(std::shared_ptr<CaptureKeyState> state, LaunchPoster poster) {
  return std::make_shared<const std::function<void(const KeyWatchEvent&)>>(
      [state = std::move(state), poster = std::move(poster)](const KeyWatchEvent& event) {
        capture_key_callback(state, poster, event);
      });
}

}  // namespace kiv::os
