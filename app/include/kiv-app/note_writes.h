#pragma once
// Notes changed by menus, toolbars, the tray and other handlers are written
// on the note save thread, never on the UI thread: the handler queues the
// whole records and the list shows them as written at once; the outcome
// comes back between frames, and a failure puts the list back as the disk
// has it and says so ("toast.failed"). Batches land in the order queued,
// behind the editor's save already queued, so a later change of a note never
// lands before an earlier one.

#include <vector>

#include "kiv-app/app_state.h"
#include "kiv-core/note_save_job.h"
#include "oskel-app/window_spec.h"

namespace kiv::app {

// The save thread the editor's saves and these writes share (made at the
// first use; its outcomes are posted to the main window).
core::NoteSaveJob& note_save_job(AppState& state);

// Queues `records` (written whole, `updated` as given) and lists them as
// written. When one fails, those already written go back to `restore`
// (same order), so a batch changes every note or none.
void write_notes_in_background(AppState& state, std::vector<core::NoteRecord> records,
                               std::vector<core::NoteRecord> restore = {});

// Swaps the notes still on their way to disk into a fresh listing.
void show_pending_writes(const AppState& state, std::vector<core::NoteRef>& notes);

// Takes the outcomes that came back, without waiting; true when any did.
bool take_note_writes(AppState& state);
// Waits for every queued write and takes the outcomes (a quit, an action
// that reads the disk).
void finish_note_writes(AppState& state);

}  // namespace kiv::app
