#pragma once
// Editing the open note's body: the timed save (600 ms after the last
// change), the saves every action runs first so no typed text is lost, the
// Markdown keys of the note editor, and closing the detail pane.

#include <chrono>
#include <cstdint>
#include <string_view>

#include "kiv-app/app_state.h"
#include "oskel-runtime/window_requests.h"
#include "oskel/key_input.h"

namespace kiv::app {

inline constexpr std::chrono::milliseconds kEditSaveDelay{600};
// A little past the vault's settle time, so the next read finds it rested.
inline constexpr std::chrono::milliseconds kEditorReloadDelay =
    core::kNoteSettleTime + std::chrono::milliseconds(50);
// The longest wait between two tries of a save that keeps failing.
inline constexpr std::chrono::milliseconds kSaveRetryLimit{30000};
// How long the open note may be away from the listing (a sync tool deleting
// and writing it again, a program rewriting its front matter) before its
// text is saved as a note of its own.
inline constexpr std::chrono::milliseconds kMissingNoteGrace{3000};

// Typing the open note's file does not hold yet.
bool editor_has_unsaved_text(const AppState& state);

// The wait before the next try after `failures` failed saves in a row.
std::chrono::milliseconds save_retry_delay(std::uint32_t failures);

// Puts `text` into the editor as one undoable change of the part that
// differs, the caret and selection staying with the text around them.
void show_text_keeping_caret(oskel::EditModel& model, std::string_view text);

// "Can't read the vault: " and the error's own text, as the toast.
void show_vault_unreadable(AppState& state, std::string_view message);

// Writes the note editor's text into the selected note when an edit is
// pending and the text differs from the note's body, and returns once it is
// on disk (the write itself runs on the save thread; a save already in
// flight is waited for first). For every action that goes on to change the
// note or leave it. Consecutive saves of one note share one undo step. A
// failed write keeps the text, shows "Can't save this file" and is tried
// again by a later tick.
void save_edited_note(AppState& state);

// The same save without waiting for it (Mod+S; the timed save is the tick's).
// With a save in flight the edit is saved once that one is in.
void save_edited_note_soon(AppState& state, oskel::WindowRequests& requests);

// A save handed to the save thread has not come back yet: the editor's text
// does not count as saved.
bool edited_note_save_in_flight(const AppState& state);

// Takes the outcome of the save thread's last save when it is in, as the
// waiting save would have; true when there was one.
bool take_edited_note_save(AppState& state, oskel::WindowRequests& requests);

// The editor's text changed: stamp the edit and ask for the frame of the
// timed save.
void note_editor_changed(AppState& state, oskel::WindowRequests& requests);

// The tick's part: saves once the last edit is 600 ms old (a failed save
// again after its back-off); before that asks for a frame then. True when
// it saved.
bool tick_edited_note(AppState& state, oskel::WindowRequests& requests, Instant now);

// The open note away from the listing for longer than kMissingNoteGrace:
// the editor's text is saved as a new note, opened, and the user told; with
// nothing typed into it, the note closes.
bool tick_missing_note(AppState& state, oskel::WindowRequests& requests, Instant now);

// Saves the text of an open note that left the listing as a new note and
// opens that; true when done (or nothing was missing).
bool save_missing_note_as_new(AppState& state);

// Before the open note is let go: its pending edit is saved, into the note
// or, when the note left the vault, as a new note.
void save_before_leaving(AppState& state);

// The program is ending: the pending edit is saved now; what cannot be
// saved into its note (a failing save, a note that left the vault) becomes
// a new note or, failing that, a recovery file for the next start.
void keep_pending_edit(AppState& state);

// The note editor's keys (Enter continues lists, Mod+Enter toggles a task,
// Tab indents, Mod+B/I/E and Mod+Shift+X wrap, Mod+S saves, Escape saves and
// leaves). True when the key was taken.
bool on_memo_key(AppState& state, const oskel::KeyInput& key, oskel::WindowRequests& requests);

// Brings the selected note's body into the editor: a note just selected as
// its file is now; after the list was read again an outside edit shows up,
// unless the editor already holds it.
void load_selected_into_editor(AppState& state);

// A note that another program was still writing when it was to be shown is
// read again once it has rested (`editor_reload_at`); true when that ran.
bool tick_editor_reload(AppState& state, Instant now);

// The detail pane's close button: the pending edit is saved, then the note
// is let go.
void deselect_note(AppState& state);

}  // namespace kiv::app
