/*
 * Saves the window's text to a file or a note body on a worker thread, and writes a separate copy
 * when the disk holds text the window has not seen. `start` hands over a request, `run` carries it
 * out, and `take` or `wait` collects the outcome. The job holds one save at a time and stays busy
 * until its outcome is collected. Request, outcome and busy flag are shared under the mutex, and
 * one condition variable wakes both the worker and a waiting caller.
 */
#include "kiv-win-panels/file_save_job.h"

#include <pthread.h>

#include <algorithm>

#include "file_reads.h"
#include "files/atomic_write.h"
#include "files/conflict_copy.h"
#include "kiv-core/ids.h"

namespace kiv::panels {

namespace fs = std::filesystem;

namespace {

// Someone else changed the file since the window last saw it: its time or
// size moved and its text is no longer what was read or written. A file
// that exists but was never read (not text, say) counts as changed too.
bool changed_outside(const FileSaveRequest& request, const fs::path& path) {
  const auto now = files::file_stamp(path);
  if (!now) return false;  // gone: the save writes it anew
  if (request.known && detail::same_version(*request.known, *now)) return false;
  // The stamp alone does not decide: a file rewritten with the same text has a new time but is no
  // conflict.
  const auto disk_text = detail::read_utf8_file(path);
  return !disk_text || *disk_text != request.saved_text;
}

FileSaveDone save_path(const FileSaveRequest& request) {
  const fs::path& path = request.target.path;
  if (changed_outside(request, path)) {
    auto copy = files::write_conflict_copy(path, request.text);
    if (!copy) return {};
    return {true, std::move(*copy)};
  }
  auto stamp = files::write_file_atomic_keeping_mode(path, request.text);
  if (!stamp) return {};
  // The text is read back, so that later comparisons are made with what the disk holds; the
  // request's text stands in when that read fails.
  return {true, std::nullopt, detail::read_utf8_file(path).value_or(request.text),
          files::file_stamp(path)};
}

FileSaveDone save_note_body(const FileSaveRequest& request) {
  const core::Vault& vault = request.vault;
  if (!vault.cache) return {};
  auto listed = core::vault_list_notes(vault);
  if (!listed) return {};
  const std::string& id = request.target.note_id;
  auto found =
      std::ranges::find_if(*listed, [&](const core::NoteRef& r) { return r->note.id == id; });
  if (found == listed->end()) return {};
  // Starting from the freshly listed record keeps front matter changed elsewhere, since below only
  // the body and the updated time are replaced.
  core::NoteRecord record = **found;
  // Front matter changes (a pin, a reminder) are not a conflict: only a
  // body someone else rewrote is.
  const auto stamp = files::file_stamp(vault.root / record.file_name);
  const bool moved = stamp && (!request.known || !detail::same_version(*request.known, *stamp));
  if (moved && record.body != request.saved_text) {
    core::NewNote copy;
    copy.body = request.text;
    copy.section = record.note.section;
    auto created = core::create_note(vault, copy);
    if (!created) return {};
    return {true, vault.root / created->file_name};
  }
  record.body = request.text;
  record.note.updated = core::now_timestamp();
  if (!core::save_note(vault, record)) return {};
  const fs::path path = vault.root / record.file_name;
  std::string body = request.text;
  // Read back through the parser, because later reloads compare parsed bodies, not the text that
  // was handed in.
  if (auto text = detail::read_utf8_file(path))
    if (auto read = core::parse_note_file(record.file_name, *text)) body = std::move(read->body);
  return {true, std::nullopt, std::move(body), files::file_stamp(path)};
}

}  // namespace

FileSaveDone run_file_save(const FileSaveRequest& request) {
  switch (request.target.kind) {
    case FileTarget::Kind::path:
      return save_path(request);
    case FileTarget::Kind::note:
      return save_note_body(request);
    case FileTarget::Kind::none:
      break;
  }
  return {true, std::nullopt, request.text, std::nullopt};
}

FileSaveJob::FileSaveJob(std::function<void()> done, std::function<void()> before_each)
    : m_done(std::move(done)),
      m_before_each(std::move(before_each)),
      m_thread([this](std::stop_token stop) { run(stop); }) {}

FileSaveJob::~FileSaveJob() {
  {
    // The stop is requested under the mutex so that it cannot fall between the worker's check of
    // its condition and its sleep, where the wake-up would be lost.
    std::lock_guard lock(m_mutex);
    m_thread.request_stop();
  }
  m_changed.notify_all();
}

bool FileSaveJob::start(FileSaveRequest request) {
  {
    std::lock_guard lock(m_mutex);
    // A finished save that nobody has collected still counts as busy, so a new one cannot
    // overwrite its outcome.
    if (m_busy) return false;
    m_busy = true;
    m_request = std::move(request);
  }
  m_changed.notify_all();
  return true;
}

std::optional<FileSaveDone> FileSaveJob::take() {
  std::lock_guard lock(m_mutex);
  if (!m_outcome) return std::nullopt;
  m_busy = false;
  return std::exchange(m_outcome, std::nullopt);
}

std::optional<FileSaveDone> FileSaveJob::wait() {
  std::unique_lock lock(m_mutex);
  // With no save under way no outcome would come, and the wait below would not end.
  if (!m_busy) return std::nullopt;
  m_changed.wait(lock, [&] { return m_outcome.has_value(); });
  m_busy = false;
  return std::exchange(m_outcome, std::nullopt);
}

void FileSaveJob::run(std::stop_token stop) {
  pthread_setname_np(pthread_self(), "kiv-file-save");
  std::unique_lock lock(m_mutex);
  for (;;) {
    // A save handed over before the stop is still written.
    m_changed.wait(lock, [&] { return m_request.has_value() || stop.stop_requested(); });
    if (!m_request) return;
    const FileSaveRequest request = std::move(*m_request);
    m_request.reset();
    // Unlocked while writing, so that `start` and `take` are not held up by the disk.
    lock.unlock();
    if (m_before_each) m_before_each();
    FileSaveDone done = run_file_save(request);
    lock.lock();
    m_outcome = std::move(done);
    m_changed.notify_all();
    if (m_done) {
      // The hook runs after the outcome is stored and without the lock, so it may call `take`
      // itself.
      lock.unlock();
      m_done();
      lock.lock();
    }
  }
}

}  // namespace kiv::panels
