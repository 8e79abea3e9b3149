#pragma once
// The open note's recordings and raw transcript in the detail card: one
// play button per recording (one plays at a time in the whole window) and
// a transcript section that folds open when the transcript says something
// the body does not.

#include <string>

#include "kiv-app/app_state.h"
#include "kiv-core/note.h"
#include "kiv-ui/palette.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/element.h"

namespace kiv::app {

// A column of player rows; empty for a note without recordings.
oskel::Element recordings_view(const AppState& state, const core::NoteRecord& note,
                               const ui::Palette& palette);
// The transcript section, or an empty group when it shows nothing new.
oskel::Element transcript_view(const AppState& state, const core::NoteRecord& note,
                               const ui::Palette& palette);

// The play button of `entry`: stops what plays, and starts the entry unless
// it was the one playing.
void on_play_pressed(AppState& state, const std::string& entry);
void on_transcript_toggle(AppState& state);
// Stops the playing recording, if any.
void stop_playback(AppState& state);
// The tick's look at the player: true when a recording ended by itself;
// while one plays, another look a quarter second later.
bool tick_playback(AppState& state, oskel::WindowRequests& requests);

}  // namespace kiv::app
