#pragma once
// What the launch commands do in the running application: the voice
// capture switch, a captured selection turned into an inbox note, and adding
// a note from any producer.

#include <cstdint>
#include <optional>

#include "kiv-app/app_state.h"
#include "kiv-core/vault.h"
#include "kiv-os/selection_capture.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

enum class VoiceMode : std::uint8_t { voice_note = 0, dictation = 1, voice_edit = 2 };

// What a voice capture command does given the voice window's status.
enum class VoiceAction : std::uint8_t { nothing, start, restart, finish, cancel, ignore };
VoiceAction voice_action(VoiceMode mode, std::uint8_t phase, bool active, bool processing,
                         bool dictating);

// What a hold chord's command does to the take its press started:
// `record` starts it at the press, `keep` lets it go on (the hold was
// confirmed, or the press was a tap, which toggles the take on anyway),
// `discard` drops it untranscribed, `decide` leaves the command to
// `voice_action`, `none` does nothing. `provisional` is the mode of the
// take a press started and no later command has settled yet.
enum class ProvisionalStep : std::uint8_t { none, record, keep, discard, decide };
ProvisionalStep provisional_step(VoiceMode mode, std::uint8_t phase, bool active, bool settled,
                                 std::optional<VoiceMode> provisional);

// Starts, finishes or cancels the voice capture of `mode` in the voice
// window; nothing without services.
void toggle_voice_capture(AppState& state, VoiceMode mode, std::uint8_t phase);

// Creates the note (a section typed in the section field applies when the
// note names none) and shows it selected in the inbox with "Added"; a
// failure lists the notes again and says so.
void add_note(AppState& state, core::NewNote note, oskel::WindowRequests& requests);

// UI thread: the outcome of a selection capture.
void on_capture_finished(AppState& state, os::CaptureOutcome outcome,
                         oskel::WindowRequests& requests);

}  // namespace kiv::app
