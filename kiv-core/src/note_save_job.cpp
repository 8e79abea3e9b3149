#include "kiv-core/note_save_job.h"

#include <pthread.h>

namespace kiv::core {

NoteSaveDone run_note_save(const NoteSaveRequest& request) {
  NoteSaveDone done;
  done.text = request.text;
  const NoteBase* base = request.base ? &*request.base : nullptr;
  if (!base) {
    auto read = read_note_base(request.vault, request.file_name);
    if (!read) {
      done.stage = NoteSaveStage::read;
      done.result = std::unexpected(std::move(read).error());
      return done;
    }
    done.read_base = std::move(*read);
    base = &*done.read_base;
  }
  NoteRecord edited = base->record;
  edited.body = request.text;
  edited.note.updated = request.updated;
  done.result = save_note_over(request.vault, *base, edited);
  return done;
}

NoteSaveJob::NoteSaveJob(std::function<void()> done)
    : m_done(std::move(done)), m_thread([this](std::stop_token stop) { run(stop); }) {}

NoteSaveJob::~NoteSaveJob() {
  {
    std::lock_guard lock(m_mutex);
    m_thread.request_stop();
  }
  m_changed.notify_all();
}

bool NoteSaveJob::start(NoteSaveRequest request) {
  {
    std::lock_guard lock(m_mutex);
    if (m_busy) return false;
    m_busy = true;
    m_request = std::move(request);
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

void NoteSaveJob::run(std::stop_token stop) {
  pthread_setname_np(pthread_self(), "kiv-note-save");
  std::unique_lock lock(m_mutex);
  for (;;) {
    // A request given before the stop is still saved.
    m_changed.wait(lock, [&] { return m_request.has_value() || stop.stop_requested(); });
    if (!m_request) return;
    NoteSaveRequest request = std::move(*m_request);
    m_request.reset();
    lock.unlock();
    NoteSaveDone done = run_note_save(request);
    lock.lock();
    m_outcome = std::move(done);
    m_changed.notify_all();
    if (m_done) {
      lock.unlock();
      m_done();
      lock.lock();
    }
  }
}

}  // namespace kiv::core
