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

bool names_any(const std::vector<core::NoteRecord>& records,
               const std::vector<core::NoteRecord>& of) {
  for (const core::NoteRecord& record : records)
    for (const core::NoteRecord& other : of)
      if (record.note.id == other.note.id) return true;
  return false;
}

// True when any batch failed (the list then needs the disk's state again).
bool apply_note_writes(AppState& state, std::vector<core::NoteWriteDone> done) {
  bool failed = false;
  for (core::NoteWriteDone& write : done) {
    std::erase_if(state.pending_note_writes, [&](const AppState::PendingNoteWrite& pending) {
      return pending.ticket == write.ticket;
    });
    if (write.result) continue;
    failed = true;
    // The step to undo was never taken.
    if (state.undo && names_any(state.undo->previous, write.records)) state.undo.reset();
  }
  if (!failed) return false;
  state.toast = Toast{i18n::i18n_translate(state.language, "toast.failed"),
                      std::chrono::steady_clock::now() + kToastLifetime};
  reload_notes(state);
  return true;
}

}  // namespace

core::NoteSaveJob& note_save_job(AppState& state) {
  if (!state.note_save_job) {
    state.note_save_job = std::make_shared<core::NoteSaveJob>([app = state.app] {
      post_to_main(app, [](AppState& main, oskel::WindowRequests& requests) {
        const bool wrote = take_note_writes(main);
        if (wrote && main.toast) request_frame_after(requests, kToastLifetime, MainWake::toast);
        return take_edited_note_save(main, requests) || wrote;
      });
    });
  }
  return *state.note_save_job;
}

void show_pending_writes(const AppState& state, std::vector<core::NoteRef>& notes) {
  for (const AppState::PendingNoteWrite& pending : state.pending_note_writes)
    for (const core::NoteRef& record : pending.records) core::replace_listed_note(notes, record);
}

void write_notes_in_background(AppState& state, std::vector<core::NoteRecord> records,
                               std::vector<core::NoteRecord> restore) {
  if (records.empty() || !state.vault.cache) return;
  AppState::PendingNoteWrite pending;
  pending.records.reserve(records.size());
  for (const core::NoteRecord& record : records)
    pending.records.push_back(std::make_shared<const core::NoteRecord>(record));
  pending.ticket =
      note_save_job(state).queue({state.vault, std::move(records), std::move(restore)});
  // In place: a copy of a list of 10,000 notes would cost the UI thread
  // more than the write it spares it.
  for (const core::NoteRef& record : pending.records)
    core::replace_listed_note(state.notes, record);
  state.pending_note_writes.push_back(std::move(pending));
  set_note_list(state, std::move(state.notes));
}

bool take_note_writes(AppState& state) {
  if (!state.note_save_job) return false;
  std::vector<core::NoteWriteDone> done = state.note_save_job->take_writes();
  if (done.empty()) return false;
  (void)apply_note_writes(state, std::move(done));
  return true;
}

void finish_note_writes(AppState& state) {
  if (!state.note_save_job || state.pending_note_writes.empty()) return;
  (void)apply_note_writes(state, state.note_save_job->wait_writes());
}

}  // namespace kiv::app
