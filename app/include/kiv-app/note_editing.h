#pragma once
// Editing the open note's body: the timed save (600 ms after the last
// change), the saves every action runs first so no typed text is lost, the
// Markdown keys of the note editor, and closing the detail pane.

#include <chrono>

#include "kiv-app/app_state.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/key_input.h"

namespace kiv::app {

inline constexpr std::chrono::milliseconds kEditSaveDelay{600};

// Writes the note editor's text into the selected note when an edit is
// pending and the text differs from the note's body. Consecutive saves of
// one note share one undo step. A failed write keeps the text, shows
// "Can't save this file" and is tried again by a later tick.
void save_edited_note(AppState& state);

// The editor's text changed: stamp the edit and ask for the frame of the
// timed save.
void note_editor_changed(AppState& state, oskel::WindowRequests& requests);

// The tick's part: saves once the last edit is 600 ms old; before that asks
// for a frame then. True when it saved.
bool tick_edited_note(AppState& state, oskel::WindowRequests& requests, Instant now);

// The note editor's keys (Enter continues lists, Mod+Enter toggles a task,
// Tab indents, Mod+B/I/E and Mod+Shift+X wrap, Mod+S saves, Escape saves and
// leaves). True when the key was taken.
bool note_editor_key(AppState& state, const oskel::KeyInput& key, oskel::WindowRequests& requests);

// Brings the selected note's body into the editor after the list was read
// again (an outside edit shows up), unless the editor already holds it or
// holds newer typing of the last saved text.
void load_selected_into_editor(AppState& state);

// The detail pane's close button: the pending edit is saved, then the note
// is let go.
void close_open_note(AppState& state);

}  // namespace kiv::app
