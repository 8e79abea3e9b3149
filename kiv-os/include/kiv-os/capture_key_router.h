#pragma once
// The capture-key router: every global key event (from the X11 raw key watch
// or a portal shortcut) goes through `on_capture_key`, which runs the
// press-sequence, hold-chord and hold-key machines of kiv-keys under one
// lock and posts the launch commands (kind, phase) that follow. Timers
// confirm holds: a hold chord counts as held 180 ms after its press, the
// hold key once the hold-key machine says so. A hold chord's take records
// from the press (a provisional start); the confirmation or a tap keeps it,
// a press that turns out to be something else discards it. A generation per hold makes a
// stale timer do nothing.

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "kiv-keys/capture_slots.h"
#include "kiv-keys/hold_machines.h"
#include "kiv-os/key_watch.h"
#include "kiv-os/launch_command.h"
#include "kiv-os/recording_apps.h"

namespace kiv::os {

// Posts one launch command to the UI thread; callable from any thread.
using LaunchPoster = std::shared_ptr<const std::function<void(LaunchCommand)>>;
// Runs `fire` once `deadline` has come, on some other thread.
using TimerStarter = std::function<void(keys::Instant deadline, std::function<void()> fire)>;
// A detached thread that sleeps until the deadline.
TimerStarter sleeping_thread_timer();

struct HoldRecord {
  keys::HoldMatcher matcher;
  keys::Instant pressed_at{};
  std::uint64_t generation = 0;
  bool started = false;
};

// A portal chord pressed and not yet released.
struct PortalPress {
  std::uint16_t key_code = 0;
  std::uint64_t flags = 0;
  std::uint64_t serial = 0;
  std::optional<std::uint64_t> stamp_ms;  // the portal's time of it
  keys::Instant at{};                     // ours
};

// What the portal source keeps between a chord's press and its release.
struct PortalHoldState {
  bool releases_heard = false;  // a release came this session: activations are presses
  std::uint64_t presses = 0;
  std::vector<PortalPress> open;
  bool cap_armed = false;  // a timer will end the presses held too long
};

// The longest take the recorder keeps; a portal hold whose release never
// comes ends there.
inline constexpr std::chrono::seconds kLongestPortalHold{300};

struct CaptureKeyState {
  std::mutex mutex;
  // capture, note, draw, annotate
  std::array<keys::SequenceMatcher, 4> chords;
  // voice, dictate, voice edit
  std::array<HoldRecord, 3> holds;
  keys::FnHold fn_hold;
  std::uint64_t fn_generation = 0;
  bool watch_active = false;     // the raw key watch runs
  bool hold_to_dictate = false;  // the "fnDictate" setting
  bool voice_active = false;     // a voice capture started by a key runs (Escape cancels)
  bool portal_bound = false;     // portal shortcuts carry the chords
  PortalHoldState portal;
  std::chrono::milliseconds hold_limit = kLongestPortalHold;
  TimerStarter start_timer = sleeping_thread_timer();
  // Programs recording when the hold key went down.
  std::shared_ptr<RecordingBaseline> recorders = std::make_shared<RecordingBaseline>();
  std::string pactl = "pactl";
};

// From the seven capture slots (and the hold-key setting): the sequence
// matchers, the hold matchers and `hold_to_dictate`. Takes the lock.
// Returns what the caller is to post for the presses it forgot before they
// were confirmed: their provisional takes are discarded.
std::vector<LaunchCommand> rebuild_capture_keys(CaptureKeyState& state,
                                                const keys::CaptureSlots& slots,
                                                bool hold_to_dictate);
// Whether the raw watch must report every key, not only modifiers: some
// chord has a key step, or a hold chord is set.
bool needs_raw_keys(const keys::CaptureSlots& slots);
// After the settings changed: the machines rebuilt, and the key watch told
// whether it must report every key. Returns the discards as the rebuild.
std::vector<LaunchCommand> refresh_capture_keys(CaptureKeyState& state, KeyWatch& watch,
                                                const keys::CaptureSlots& slots,
                                                bool hold_to_dictate);
// Forgets every hold in progress; a pending hold timer then does nothing.
// Returns the discards of the presses not yet confirmed, for the caller to
// post.
std::vector<LaunchCommand> release_capture_holds(CaptureKeyState& state);

void on_capture_key(const std::shared_ptr<CaptureKeyState>& state, const LaunchPoster& poster,
                    const keys::CaptureKeyEvent& event);
// With the event's own time: a release at least the hold delay after its
// press is a hold even when the confirming timer has not run yet.
void on_capture_key(const std::shared_ptr<CaptureKeyState>& state, const LaunchPoster& poster,
                    const keys::CaptureKeyEvent& event, keys::Instant now);

// The key source lost a chord while it was down (the portal closed its
// session): a hold finishes as `release` would finish it, while a press
// not yet a hold is no tap (nothing released it) and its take is
// discarded rather than toggled on with no source left to stop it.
void end_lost_capture_press(const std::shared_ptr<CaptureKeyState>& state,
                            const LaunchPoster& poster, const keys::CaptureKeyEvent& release,
                            keys::Instant now);

// One event of a key source: keys to the router, a status as launch command
// (key_status, code) unless the portal carries the chords and the watch
// failed, the backend announcement as `watch_active`. Runs on the source's
// thread.
void capture_key_callback(const std::shared_ptr<CaptureKeyState>& state, const LaunchPoster& poster,
                          const KeyWatchEvent& event);
// The key watch's listener: every event to `capture_key_callback`.
KeyWatchListener capture_key_listener(std::shared_ptr<CaptureKeyState> state, LaunchPoster poster);

}  // namespace kiv::os
