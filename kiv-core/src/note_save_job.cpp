/*
 * Runs note saves and batches of note changes on one worker thread, off the caller's thread. start
 * and queue feed one shared queue; run works through it in order without holding the lock and
 * stores each outcome until take, wait, take_writes or wait_writes collects it. A single save may
 * be outstanding at a time, while batches pile up under rising tickets. One mutex guards this
 * state, and m_changed wakes the worker as well as those who wait for it.
 */
#include "kiv-core/note_save_job.h"

#include <pthread.h>

#include "kiv-core/trash.h"
#include "kiv-core/vault_updates.h"

namespace kiv::core {

NoteSaveDone run_note_save(const NoteSaveRequest& request) {
  NoteSaveDone done;
  done.text = request.text;
  // Points into the request or, after the read below, into done.read_base, which also hands the
  // fresh base back to the caller.
  const NoteBase* base = request.base ? &*request.base : nullptr;
  if (!base) {
    auto read = read_settled_note_base(request.vault, request.file_name);
    if (!read) {
      done.stage = NoteSaveStage::read;
      done.result = std::unexpected(std::move(read).error());
      return done;
    }
    done.read_base = std::move(*read);
    base = &*done.read_base;
  }
  // Starts from the base's record so that the front matter carries over; only body and updated
  // change.
  NoteRecord edited = base->record;
  edited.body = request.text;
  edited.note.updated = request.updated;
  // Say "a" was shown, the file now holds "b" and the text is "ac". Saved over the base just read,
  // "b" would count as unchanged and be lost; with the shown note as base, the save sees the
  // difference and merges or reports a conflict.
  if (!request.base && request.shown && request.shown->body != base->record.body) {
    // Its digest matches no file: the save merges from what was shown.
    NoteBase shown;
    shown.record = *request.shown;
    shown.file_text = note_file_text(shown.record);
    done.result = save_note_over(request.vault, shown, edited);
    return done;
  }
  done.result = save_note_over(request.vault, *base, edited);
  return done;
}

namespace {

// Stops at the first failure and puts back what was already saved. If the third of three fails,
// restore[0] and restore[1] are written; restore pairs with records by position and may be
// shorter. The first error is kept, whatever becomes of the restoring.
void save_records(const NoteWriteBatch& batch, NoteWriteDone& done) {
  done.records = batch.records;
  for (std::size_t i = 0; i < batch.records.size(); ++i) {
    done.result = save_note(batch.vault, batch.records[i]);
    if (done.result) continue;
    for (std::size_t j = 0; j < i && j < batch.restore.size(); ++j) {
      NoteRecord back = batch.restore[j];
      (void)touch_and_save_note(batch.vault, back);
    }
    break;
  }
}

// Moves every record one way; the first failure moves the ones already
// moved the other way again.
void move_records(const NoteWriteBatch& batch, NoteWriteDone& done,
                  Result<void> (*forth)(const Vault&, const NoteRecord&),
                  Result<void> (*back)(const Vault&, const NoteRecord&)) {
  done.records = batch.records;
  for (std::size_t i = 0; i < batch.records.size(); ++i) {
    done.result = forth(batch.vault, batch.records[i]);
    if (done.result) continue;
    // Stops short of i, since the record that failed was not moved. Errors on the way back are
    // dropped in favour of the first one.
    for (std::size_t j = 0; j < i; ++j) (void)back(batch.vault, batch.records[j]);
    break;
  }
}

// Unlike the other batches, this one carries on after a failure, undoes nothing and reports the
// first error. A record for which mark_reminded gives no note is left out, so done.records can be
// shorter than the batch.
void mark_records(const NoteWriteBatch& batch, NoteWriteDone& done) {
  done.result = {};
  for (const NoteRecord& record : batch.records) {
    auto marked = mark_reminded(batch.vault, record.note.id, batch.when);
    if (!marked) {
      if (done.result) done.result = std::unexpected(std::move(marked).error());
      continue;
    }
    if (*marked) done.records.push_back(std::move(**marked));
  }
}

}  // namespace

NoteWriteDone run_note_writes(const NoteWriteBatch& batch) {
  NoteWriteDone done;
  done.kind = batch.kind;
  switch (batch.kind) {
    case NoteWriteKind::save:
      save_records(batch, done);
      break;
    case NoteWriteKind::create: {
      done.records = batch.records;
      if (batch.records.empty()) break;
      auto written = write_new_note(batch.vault, batch.input, batch.records.front());
      if (written)
        done.records.front() = std::move(*written);
      else
        done.result = std::unexpected(std::move(written).error());
      break;
    }
    case NoteWriteKind::trash:
      move_records(batch, done, &trash_note, &restore_note);
      break;
    case NoteWriteKind::restore:
      move_records(batch, done, &restore_note, &trash_note);
      break;
    case NoteWriteKind::remind:
      mark_records(batch, done);
      break;
    case NoteWriteKind::empty_trash:
      done.result = empty_vault_trash(batch.vault);
      break;
  }
  return done;
}

// The thread starts inside the initialiser list, so the members that run uses must be declared
// before m_thread.
NoteSaveJob::NoteSaveJob(std::function<void()> done, std::function<void()> before_each)
    : m_done(std::move(done)),
      m_before_each(std::move(before_each)),
      m_thread([this](std::stop_token stop) { run(stop); }) {}

NoteSaveJob::~NoteSaveJob() {
  {
    std::lock_guard lock(m_mutex);
    // Set under the lock, or the worker could test the condition, miss the notification and sleep
    // on. Destroying m_thread then joins the worker, after it has emptied the queue.
    m_thread.request_stop();
  }
  m_changed.notify_all();
}

bool NoteSaveJob::start(NoteSaveRequest request) {
  {
    std::lock_guard lock(m_mutex);
    // Stays set until take or wait collects the outcome, not just while the save runs, as
    // m_outcome has room for one.
    if (m_busy) return false;
    m_busy = true;
    m_queue.emplace_back(std::move(request));
  }
  m_changed.notify_all();
  return true;
}

bool NoteSaveJob::busy() {
  std::lock_guard lock(m_mutex);
  return m_busy;
}

std::optional<NoteSaveDone> NoteSaveJob::take() {
  std::lock_guard lock(m_mutex);
  if (!m_outcome) return std::nullopt;
  m_busy = false;
  return std::exchange(m_outcome, std::nullopt);
}

std::optional<NoteSaveDone> NoteSaveJob::wait() {
  std::unique_lock lock(m_mutex);
  if (!m_busy) return std::nullopt;
  m_changed.wait(lock, [&] { return m_outcome.has_value(); });
  m_busy = false;
  return std::exchange(m_outcome, std::nullopt);
}

std::uint64_t NoteSaveJob::queue(NoteWriteBatch batch) {
  std::uint64_t ticket = 0;
  {
    std::lock_guard lock(m_mutex);
    ticket = ++m_queued;
    m_queue.emplace_back(QueuedWrite{ticket, std::move(batch)});
  }
  m_changed.notify_all();
  return ticket;
}

bool NoteSaveJob::writes_pending() {
  std::lock_guard lock(m_mutex);
  // Batches that are written but not yet collected count as pending too.
  return m_taken != m_queued;
}

std::vector<NoteWriteDone> NoteSaveJob::take_writes() {
  std::lock_guard lock(m_mutex);
  // Batches finish in the order of their tickets, so the last one stands for all before it.
  if (!m_written.empty()) m_taken = m_written.back().ticket;
  return std::exchange(m_written, {});
}

std::vector<NoteWriteDone> NoteSaveJob::wait_writes() {
  std::unique_lock lock(m_mutex);
  // Fixes the goal at the time of the call: with 5 queued it waits for ticket 5, and a sixth
  // queued meanwhile does not prolong the wait.
  const std::uint64_t last = m_queued;
  m_changed.wait(lock, [&] {
    return m_taken == last || (!m_written.empty() && m_written.back().ticket >= last);
  });
  if (!m_written.empty()) m_taken = m_written.back().ticket;
  return std::exchange(m_written, {});
}

void NoteSaveJob::run(std::stop_token stop) {
  pthread_setname_np(pthread_self(), "kiv-note-save");
  std::unique_lock lock(m_mutex);
  for (;;) {
    // What was queued before the stop is still written.
    m_changed.wait(lock, [&] { return !m_queue.empty() || stop.stop_requested(); });
    // Reached with an empty queue only after a stop request.
    if (m_queue.empty()) return;
    auto next = std::move(m_queue.front());
    m_queue.pop_front();
    // Unlocked during the work, so that start, queue and the polling calls do not wait for the
    // disk.
    lock.unlock();
    if (m_before_each) m_before_each();
    if (auto* queued = std::get_if<QueuedWrite>(&next)) {
      NoteWriteDone done = run_note_writes(queued->batch);
      done.ticket = queued->ticket;
      lock.lock();
      m_written.push_back(std::move(done));
    } else {
      NoteSaveDone done = run_note_save(std::get<NoteSaveRequest>(next));
      lock.lock();
      m_outcome = std::move(done);
    }
    m_changed.notify_all();
    if (m_done) {
      // Called on this thread, after the outcome is stored and with the lock released, so the
      // callback may collect it. Waiting there for further work would block forever, as this
      // thread does that work.
      lock.unlock();
      m_done();
      lock.lock();
    }
  }
}

}  // namespace kiv::core
