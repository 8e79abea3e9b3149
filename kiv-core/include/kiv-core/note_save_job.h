#pragma once
// A note editor's saves on the "kiv-note-save" thread: the UI thread hands
// over the editor's text and goes on drawing; the thread reads the note's
// base when the editor has none, writes the note atomically and durably
// (merging an outside change, or keeping a conflict copy), and leaves the
// outcome for the UI thread to take. One editor save at a time; the UI
// thread waits for it only where it must (a quit, an action on the note
// itself).
//
// The same thread writes the notes that menus, toolbars and other handlers
// change (a pin, a tag, a section, a new note, a deletion and its undo, a
// reminder marked shown), one batch after another in the order they were
// queued, so a later write of a note never lands before an earlier one, and
// an editor save queued after a batch lands after it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "base/result.h"
#include "kiv-core/note_save.h"
#include "kiv-core/vault.h"

namespace kiv::core {

struct NoteSaveRequest {
  Vault vault;
  // The editor's base when it still names the note's file; without one the
  // file as it is now is read as the base, once it has rested.
  std::optional<NoteBase> base;
  // Without a base: the note as the editor showed it before the typing. A
  // file that holds more by then (a listing caught part of an outside
  // write) is merged with the typing from it, not written over.
  std::optional<NoteRecord> shown;
  std::string file_name;
  std::string text;     // the editor's text: the note's new body
  std::string updated;  // the note's new `updated`
};

enum class NoteSaveStage {
  read,  // reading the base failed: nothing was written
  save,  // the save ran (or failed before writing)
};

struct NoteSaveDone {
  NoteSaveStage stage = NoteSaveStage::save;
  std::string text;  // as sent
  // The base read here (the request had none) when the read succeeded.
  std::optional<NoteBase> read_base;
  // With `read`: the read's error; with `save`: the save's result.
  Result<NoteSaveResult> result = fail(ErrorKind::internal, "not run");
};

// What the thread does for one request: the whole save, as a value.
NoteSaveDone run_note_save(const NoteSaveRequest& request);

enum class NoteWriteKind : std::uint8_t {
  // Records written whole with save_note, in order. The first failure stops
  // the batch and writes `restore[0..i)` back over the ones already written
  // (with a fresh `updated`), so a batch changes every note or none.
  save,
  // One new note: `records[0]` as new_note_record made it, `input` its
  // media (see write_new_note).
  create,
  // Records moved to the vault's trash, in order; the first failure moves
  // the ones already moved back.
  trash,
  // Records moved back out of the trash, in order; the first failure moves
  // the ones already moved back into it.
  restore,
  // Each record's reminder marked shown at `when` (mark_reminded); one that
  // fails is skipped and the first failure reported.
  remind,
  // The vault's trash handed to the desktop's.
  empty_trash,
};

struct NoteWriteBatch {
  Vault vault;
  std::vector<NoteRecord> records;
  std::vector<NoteRecord> restore;  // empty: nothing is put back
  NoteWriteKind kind = NoteWriteKind::save;
  NewNote input{};
  std::chrono::system_clock::time_point when{};
};

struct NoteWriteDone {
  std::uint64_t ticket = 0;
  NoteWriteKind kind = NoteWriteKind::save;
  // As written: as queued, except a new note as it landed (its media
  // linked, its id fresh when the chosen one was taken meanwhile) and only
  // the reminders that were marked.
  std::vector<NoteRecord> records;
  Result<void> result;  // the first failure, if any
};

NoteWriteDone run_note_writes(const NoteWriteBatch& batch);

class NoteSaveJob {
 public:
  // `done` runs on the job's thread after each save's or batch's outcome
  // is ready (to wake the UI thread); it must not call back into the job.
  // `before_each` runs on the job's thread before each one (a test holds
  // the thread there).
  explicit NoteSaveJob(std::function<void()> done = {}, std::function<void()> before_each = {});
  // Finishes the save in flight and every queued batch (no note may be left
  // half-decided),
  // then ends the thread.
  ~NoteSaveJob();
  NoteSaveJob(const NoteSaveJob&) = delete;
  NoteSaveJob& operator=(const NoteSaveJob&) = delete;

  // False (and nothing started) while a save is in flight or not yet taken.
  bool start(NoteSaveRequest request);
  // A save started and its outcome not yet taken.
  bool busy();
  // The outcome when ready, without waiting.
  std::optional<NoteSaveDone> take();
  // Waits for the outcome of the save in flight; empty when none is.
  std::optional<NoteSaveDone> wait();

  // Queues a batch behind everything queued so far; gives its ticket.
  std::uint64_t queue(NoteWriteBatch batch);
  // Batches queued and not yet taken.
  bool writes_pending();
  // The outcomes of the batches done so far, in order, without waiting.
  std::vector<NoteWriteDone> take_writes();
  // Waits until every batch queued before the call is done; their outcomes.
  std::vector<NoteWriteDone> wait_writes();

 private:
  void run(std::stop_token stop);

  std::function<void()> m_done;
  std::function<void()> m_before_each;
  std::mutex m_mutex;
  std::condition_variable_any m_changed;
  struct QueuedWrite {
    std::uint64_t ticket = 0;
    NoteWriteBatch batch;
  };
  std::deque<std::variant<NoteSaveRequest, QueuedWrite>> m_queue;
  std::optional<NoteSaveDone> m_outcome;
  std::vector<NoteWriteDone> m_written;
  bool m_busy = false;
  std::uint64_t m_queued = 0;  // tickets given
  std::uint64_t m_taken = 0;   // the last ticket whose outcome was taken
  // Last, so the thread ends before the fields it uses go.
  std::jthread m_thread;
};

}  // namespace kiv::core
