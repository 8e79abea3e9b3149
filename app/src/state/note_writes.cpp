/*
 * Shows note changes in the list at once while a background job writes them to the vault. The
 * public calls build a batch for queue_batch, which gives it to the job, changes state.notes and
 * keeps a PendingNoteWrite under the job's ticket. The job's callback posts to the main thread,
 * where apply_note_writes matches outcomes to entries by ticket and either confirms the list or
 * puts the earlier records back. An entry is stored before its outcome can be applied, as both
 * happen on the main thread.
 */
#include "kiv-app/note_writes.h"

#include <algorithm>
#include <chrono>

#include "kiv-app/main_post.h"
#include "kiv-app/main_tick.h"
#include "kiv-app/note_editing.h"
#include "kiv-app/thumbnail_cache.h"
#include "kiv-app/toasts.h"
#include "kiv-core/replace_listed_note.h"
#include "kiv-i18n/translate.h"

namespace kiv::app {

namespace {

using core::NoteWriteKind;

bool names_any(const std::vector<core::NoteRecord>& records,
               const std::vector<core::NoteRecord>& of) {
  for (const core::NoteRecord& record : records)
    for (const core::NoteRecord& other : of)
      if (record.note.id == other.note.id) return true;
  return false;
}

// How a batch still on its way shows in a listing.
void show_pending(std::vector<core::NoteRef>& notes, const AppState::PendingNoteWrite& pending) {
  for (const core::NoteRef& record : pending.records) {
    switch (pending.kind) {
      case NoteWriteKind::trash:
        core::drop_listed_note(notes, *record);
        break;
      case NoteWriteKind::create:
      case NoteWriteKind::restore:
        core::put_listed_note(notes, record);
        break;
      default:
        core::replace_listed_note(notes, record);
        break;
    }
  }
}

// A written batch whose notes came out other than queued: the list takes
// them as written. True when the disk holds something the list cannot
// know (a reminder left unmarked).
bool show_written(AppState& state, const AppState::PendingNoteWrite& pending,
                  const core::NoteWriteDone& write) {
  if (write.kind == NoteWriteKind::create) {
    // Dropped first: if the written note differs from the queued one, both could otherwise stay
    // listed.
    for (const core::NoteRef& shown : pending.records) core::drop_listed_note(state.notes, *shown);
    for (const core::NoteRecord& record : write.records)
      core::put_listed_note(state.notes, std::make_shared<const core::NoteRecord>(record));
  } else if (write.kind == NoteWriteKind::remind) {
    for (const core::NoteRecord& record : write.records)
      core::replace_listed_note(state.notes, std::make_shared<const core::NoteRecord>(record));
    // Three reminders queued and two records back means one was not marked: 2 != 3 asks for a
    // reload, which takes the place of set_note_list here.
    if (write.records.size() != pending.records.size()) return true;
  } else {
    return false;
  }
  set_note_list(state, std::move(state.notes));
  return false;
}

// True when any batch failed (the list then needs the disk's state again).
bool apply_note_writes(AppState& state, std::vector<core::NoteWriteDone> done) {
  bool failed = false;
  bool toast = false;
  bool relist = false;
  for (core::NoteWriteDone& write : done) {
    auto at = std::ranges::find(state.pending_note_writes, write.ticket,
                                &AppState::PendingNoteWrite::ticket);
    AppState::PendingNoteWrite pending;
    if (at != state.pending_note_writes.end()) {
      // Taken out before `then` runs, so a continuation that queues another batch cannot disturb
      // it. With no matching ticket, pending stays empty and there is nothing to put back.
      pending = std::move(*at);
      state.pending_note_writes.erase(at);
    }
    if (write.result) {
      // show_written stands on the left so that it runs even when an earlier batch already asked
      // for a reload.
      relist = show_written(state, pending, write) || relist;
    } else {
      failed = true;
      toast = toast || pending.toast_on_failure;
      // Put back at once: the disk may not even be readable now.
      for (const core::NoteRef& shown : pending.records)
        core::drop_listed_note(state.notes, *shown);
      // After a failed edit the record listed before comes back; after a failed create there
      // normally was none, so the note just disappears.
      for (const core::NoteRef& listed : pending.before) core::put_listed_note(state.notes, listed);
      // The step to undo was never taken.
      if (state.undo && (names_any(state.undo->previous, write.records) ||
                         names_any(state.undo->trashed, write.records)))
        state.undo.reset();
    }
    // Runs for failed batches too, before the list is set or reloaded below; write.result tells
    // the outcomes apart.
    if (pending.then) pending.then(state, write);
  }
  if (!failed) {
    if (relist) reload_notes(state);
    return false;
  }
  set_note_list(state, std::move(state.notes));
  reload_notes(state);
  // Said last: the action's own outcome, over what the listing found.
  if (toast) {
    state.toast = Toast{i18n::i18n_translate(state.language, "toast.failed"),
                        std::chrono::steady_clock::now() + kToastLifetime};
  }
  return true;
}

void queue_batch(AppState& state, core::NoteWriteBatch batch, std::vector<core::NoteRecord> shown,
                 NoteWriteThen then = {}) {
  AppState::PendingNoteWrite pending;
  pending.kind = batch.kind;
  pending.then = std::move(then);
  pending.records.reserve(shown.size());
  for (core::NoteRecord& record : shown)
    pending.records.push_back(std::make_shared<const core::NoteRecord>(std::move(record)));
  // Looked up before show_pending changes the list: this is what a failure puts back. A note not
  // listed adds nothing, so `before` can be shorter than `records`.
  for (const core::NoteRef& record : pending.records) {
    if (const core::NoteRef* listed = core::find_listed_note(state.notes, *record))
      pending.before.push_back(*listed);
  }
  pending.ticket = note_save_job(state).queue(std::move(batch));
  // In place: a copy of a list of 10,000 notes would cost the UI thread
  // more than the write it spares it.
  show_pending(state.notes, pending);
  // Stored before set_note_list runs, so note_write_pending already answers true for these notes.
  state.pending_note_writes.push_back(std::move(pending));
  set_note_list(state, std::move(state.notes));
}

// Notes moved to the trash or back: the list shows them gone or back at once.
void move_notes_in_background(AppState& state, std::vector<core::NoteRecord> records,
                              NoteWriteKind kind) {
  if (records.empty() || !state.vault.cache) return;
  std::vector<core::NoteRecord> shown = records;
  core::NoteWriteBatch batch{state.vault, std::move(records), {}};
  batch.kind = kind;
  queue_batch(state, std::move(batch), std::move(shown));
}

}  // namespace

core::NoteSaveJob& note_save_job(AppState& state) {
  if (!state.note_save_job) {
    // Created on first use. The callback captures a copy of state.app and reaches the state only
    // through the post to the main thread.
    state.note_save_job = std::make_shared<core::NoteSaveJob>([app = state.app] {
      post_to_main(app, [](AppState& main, oskel::WindowRequests& requests) {
        const bool wrote = take_note_writes(main);
        if (wrote && main.toast) request_frame_after(requests, kToastLifetime, MainWake::toast);
        // take_edited_note_save comes first so that a true `wrote` cannot skip it.
        return take_edited_note_save(main, requests) || wrote;
      });
    });
  }
  return *state.note_save_job;
}

// Compares the records as queued. A batch counts until apply_note_writes removes it, even if its
// file is already written.
bool note_write_pending(const AppState& state, const std::string& file_name) {
  for (const AppState::PendingNoteWrite& pending : state.pending_note_writes)
    for (const core::NoteRef& record : pending.records)
      if (record->file_name == file_name) return true;
  return false;
}

// Replays the batches in queue order, so the latest change wins: a note edited and then trashed is
// first replaced, then dropped.
void show_pending_writes(const AppState& state, std::vector<core::NoteRef>& notes) {
  for (const AppState::PendingNoteWrite& pending : state.pending_note_writes)
    show_pending(notes, pending);
}

void write_notes_in_background(AppState& state, std::vector<core::NoteRecord> records,
                               std::vector<core::NoteRecord> restore, NoteWriteThen then) {
  if (records.empty() || !state.vault.cache) return;
  std::vector<core::NoteRecord> shown = records;
  queue_batch(state, {state.vault, std::move(records), std::move(restore)}, std::move(shown),
              std::move(then));
}

// Returns the record as queued, which the list already shows; show_written later swaps in the
// written one, which may differ. Without a vault cache it returns null and `then` is not called.
core::NoteRef create_note_in_background(AppState& state, const core::NewNote& note,
                                        NoteWriteThen then, FailureNotice notice) {
  if (!state.vault.cache) return nullptr;
  core::NoteRecord record = core::new_note_record(note);
  core::NoteWriteBatch batch{state.vault, {record}, {}};
  batch.kind = NoteWriteKind::create;
  batch.input = note;
  queue_batch(state, std::move(batch), {std::move(record)}, std::move(then));
  // queue_batch pushed this entry last. Setting the flag after queueing is in time, since outcomes
  // are applied later on this same thread.
  AppState::PendingNoteWrite& queued = state.pending_note_writes.back();
  queued.toast_on_failure = notice == FailureNotice::toast;
  return queued.records.front();
}

void trash_notes_in_background(AppState& state, std::vector<core::NoteRecord> records) {
  move_notes_in_background(state, std::move(records), NoteWriteKind::trash);
}

void restore_notes_in_background(AppState& state, std::vector<core::NoteRecord> records) {
  move_notes_in_background(state, std::move(records), NoteWriteKind::restore);
}

void mark_reminders_in_background(AppState& state, std::vector<core::NoteRecord> records,
                                  std::chrono::system_clock::time_point when, NoteWriteThen then) {
  if (records.empty() || !state.vault.cache) return;
  std::vector<core::NoteRecord> shown = records;
  // Only the shown copies are marked here; the batch carries the records as given, plus `when`. A
  // note due at 9:00 shows reminded as 9:00, its due time, not `when`.
  for (core::NoteRecord& record : shown) record.note.reminded = record.note.due;
  core::NoteWriteBatch batch{state.vault, std::move(records), {}};
  batch.kind = NoteWriteKind::remind;
  batch.when = when;
  queue_batch(state, std::move(batch), std::move(shown), std::move(then));
}

// No record is shown, so the list stays as it is, but the pending entry still makes
// finish_note_writes wait for the emptying.
void empty_trash_in_background(AppState& state) {
  if (!state.vault.cache) return;
  core::NoteWriteBatch batch{state.vault, {}, {}};
  batch.kind = NoteWriteKind::empty_trash;
  queue_batch(state, std::move(batch), {});
}

bool take_note_writes(AppState& state) {
  if (!state.note_save_job) return false;
  std::vector<core::NoteWriteDone> done = state.note_save_job->take_writes();
  if (done.empty()) return false;
  (void)apply_note_writes(state, std::move(done));
  return true;
}

// Applies what wait_writes hands back on the calling thread instead of through the posted
// callback. With nothing pending it returns at once.
void finish_note_writes(AppState& state) {
  if (!state.note_save_job || state.pending_note_writes.empty()) return;
  (void)apply_note_writes(state, state.note_save_job->wait_writes());
}

}  // namespace kiv::app
