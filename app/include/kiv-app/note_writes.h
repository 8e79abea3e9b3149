#pragma once
// Notes changed by menus, toolbars, the tray and other handlers are written
// on the note save thread, never on the UI thread: the handler queues the
// whole records and the list shows them as written at once; the outcome
// comes back between frames, and a failure puts the list back as the disk
// has it and says so ("toast.failed"). New notes, deletions, their undo and
// reminders marked shown take the same road. Batches land in the order queued,
// behind the editor's save already queued, so a later change of a note never
// lands before an earlier one.

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-core/note_save_job.h"
#include "oskel-app/window_spec.h"

namespace kiv::app {

// The save thread the editor's saves and these writes share (made at the
// first use; its outcomes are posted to the main window).
core::NoteSaveJob& note_save_job(AppState& state);

// What a batch does once its outcome is taken, written or not.
using NoteWriteThen = std::function<void(AppState&, const core::NoteWriteDone&)>;

// Queues `records` (written whole, `updated` as given) and lists them as
// written. When one fails, those already written go back to `restore`
// (same order), so a batch changes every note or none.
void write_notes_in_background(AppState& state, std::vector<core::NoteRecord> records,
                               std::vector<core::NoteRecord> restore = {}, NoteWriteThen then = {});

// Who tells the user that a write failed: the main window's toast, or the
// producer of the note itself (the quick-note panel shows it in its hint).
enum class FailureNotice : std::uint8_t { toast, producer };

// A new note: listed at once with the record it will have, written on the
// save thread (its media stored there too); the list takes the note as
// written when the outcome comes back. Gives the listed record; none (and
// nothing queued) without a vault.
core::NoteRef create_note_in_background(AppState& state, const core::NewNote& note,
                                        NoteWriteThen then = {},
                                        FailureNotice notice = FailureNotice::toast);

// Notes moved to the vault's trash: they leave the list at once.
void trash_notes_in_background(AppState& state, std::vector<core::NoteRecord> records);

// Trashed notes moved back: listed again at once.
void restore_notes_in_background(AppState& state, std::vector<core::NoteRecord> records);

// Due reminders marked shown at `when`: listed as marked at once; `then`
// learns which were marked (the outcome's records).
void mark_reminders_in_background(AppState& state, std::vector<core::NoteRecord> records,
                                  std::chrono::system_clock::time_point when, NoteWriteThen then);

// The vault's trash handed to the desktop's, after what is queued before.
void empty_trash_in_background(AppState& state);

// Whether a write naming this note file is still on its way to disk.
bool note_write_pending(const AppState& state, const std::string& file_name);

// Swaps the notes still on their way to disk into a fresh listing.
void show_pending_writes(const AppState& state, std::vector<core::NoteRef>& notes);

// Takes the outcomes that came back, without waiting; true when any did.
bool take_note_writes(AppState& state);
// Waits for every queued write and takes the outcomes (a quit, an action
// that reads the disk).
void finish_note_writes(AppState& state);

}  // namespace kiv::app
