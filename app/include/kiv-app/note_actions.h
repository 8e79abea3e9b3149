#pragma once
// The actions that change notes from the main window: the composer's new
// note, pin/done/archive, delete, the selection they act on. Each writes
// through the vault, reverts on the first failed write, reloads the list and
// reports with a toast. UI thread only.

#include <string>
#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-app/note_writes.h"
#include "kiv-keys/key_bindings.h"
#include "oskel-runtime/window_requests.h"

namespace kiv::app {

enum class NoteFlag : std::uint8_t { pin, done, archived };

// The marked notes when any are marked, else the selected note; loaded
// records in list order.
std::vector<core::NoteRecord> selected_note_records(const AppState& state);

// The loaded notes with these ids in list order; unlisted ones follow in
// the order of `notes`.
std::vector<core::NoteRef> records_in_list_order(const AppState& state,
                                                 const std::vector<std::string>& ids);

// Makes a note the selected one; a folded section holding it unfolds.
void select_note(AppState& state, const std::string& id);

// The tray's new note: no note open, the caret in the composer.
void focus_composer(AppState& state);

// The arrow keys: the next listed note by `delta` (+1, -1), no wrapping;
// with `extend` the marks run from the anchor to it.
void move_focus(AppState& state, int delta, bool extend);

// A press on a list row: `toggle` (Control) flips the note's mark, `range`
// (Shift) marks from the range's anchor (else the selected note) to it,
// neither clears the marks.
void select_with_modifiers(AppState& state, const std::string& id, bool toggle, bool range);

// After the list changed: the selected note stays when still shown, else the
// next shown after it, else the nearest before; marks of notes no longer
// shown are dropped.
void refocus_after_change(AppState& state, const std::vector<std::string>& before);

// Sets the flag on the notes with these ids; done and archived record an undo
// with a toast, pin an undo without one.
void set_note_flag(AppState& state, const std::vector<std::string>& ids, NoteFlag flag, bool value,
                   oskel::WindowRequests& requests);
// The flag over the selection: set unless every selected note has it.
void toggle_selected_flag(AppState& state, NoteFlag flag, oskel::WindowRequests& requests);

// Moves the selected notes into the vault's trash, undoably.
void delete_selected_notes(AppState& state, oskel::WindowRequests& requests);

// New notes go to this section: the list shows the inbox, marks are dropped,
// a section rename ends.
void choose_section(AppState& state, const std::string& name);

// The section a typed name means: none (the inbox) for blank text or
// "inbox" in any case, else the known section equal to it ignoring case,
// else the trimmed text.
std::optional<std::string> section_key(std::string_view text,
                                       const std::vector<std::string>& known);

// Moves the notes into a section ("" for none), undoably with `toast_key` as
// the label. The write runs in the background; a failed one puts every note
// back, says so, and then runs `then` like any outcome.
void move_notes_to_section(AppState& state, const std::vector<core::NoteRecord>& records,
                           const std::string& section, std::string_view toast_key,
                           oskel::WindowRequests& requests, NoteWriteThen then = {});

// The composer's Enter and add button (during a section rename: the rename): a note from the
// trimmed text, the section field and the pending images; only white space and no images does
// nothing.
void submit_composer(AppState& state, oskel::WindowRequests& requests);

// Runs a note-list key binding: the arrows and their Shift ranges, marks,
// pin/done/archive/delete, undo, the inbox/archive switch. False for an
// action the list does not handle.
bool run_list_action(AppState& state, keys::KeyBindingAction action,
                     oskel::WindowRequests& requests);

}  // namespace kiv::app
