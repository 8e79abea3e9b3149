#pragma once
// The open note beside the list: a card with the note's toolbar (done,
// pin, archive, copy, send, close), the Markdown editor of its body and a
// footer (saved state, file path, word count, Live/Source).

#include <optional>

#include "kiv-app/app_state.h"
#include "kiv-core/note.h"
#include "kiv-ui/palette.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/element.h"

namespace kiv::app {

// The note the pane shows: the open note while fewer than two notes are
// marked; none otherwise.
const core::NoteRecord* detail_note(const AppState& state);

oskel::Element note_detail_view(const AppState& state, const core::NoteRecord& note, bool narrow,
                                const ui::Palette& palette);

// The done and archive buttons of the toolbar and of the bulk bar: the
// flag turns on for every note the action applies to when one of them lacks
// it, else off for all, with an undo toast.
void on_done_pressed(AppState& state, oskel::WindowRequests& requests);
void on_archive_pressed(AppState& state, oskel::WindowRequests& requests);

// "~/" and the rest for a path under the home folder; the path otherwise.
std::string home_relative_path_text(const std::filesystem::path& path);

}  // namespace kiv::app
