/*
 * Keeps parsed notes by file name, so that a file whose status is unchanged need not be read
 * again. Each access to the map takes the same mutex, checks the broken flag first and then
 * answers as if nothing were stored. A stored null note is a real entry: it records a file that
 * gave no note.
 */
#include "note_cache.h"

#include <exception>

namespace kiv::core {
namespace {

// Marks the cache broken when the scope is left by an exception.
struct BreakOnUnwind {
  bool& broken;
  // Compared with the count at the end of the scope, so a guard made while another exception is
  // already unwinding reacts only to a new one. It is declared after the lock and so destroyed
  // before it, which keeps the write to the flag under the mutex.
  int exceptions = std::uncaught_exceptions();
  ~BreakOnUnwind() {
    if (std::uncaught_exceptions() > exceptions) broken = true;
  }
};

}  // namespace

std::optional<std::shared_ptr<const CachedNote>> NoteCache::lookup(std::string_view name,
                                                                   const NoteCacheEntry& key) {
  std::lock_guard lock(m_mutex);
  if (m_broken) return std::nullopt;
  BreakOnUnwind guard{m_broken};
  auto found = m_entries.find(name);
  if (found == m_entries.end() || !found->second.same_file_status(key)) return std::nullopt;
  return found->second.note;
}

bool NoteCache::broken() {
  std::lock_guard lock(m_mutex);
  return m_broken;
}

IndexWorker* NoteCache::index_worker() {
  std::lock_guard lock(m_worker_mutex);
  return m_index_worker.get();
}

IndexWorker& NoteCache::start_index_worker(std::function<Result<void>()> write) {
  std::lock_guard lock(m_worker_mutex);
  // Only the first call's `write` is used; later calls get the running worker and their function
  // is dropped.
  if (!m_index_worker) m_index_worker = std::make_unique<IndexWorker>(std::move(write));
  return *m_index_worker;
}

void NoteCache::insert(std::string name, NoteCacheEntry entry) {
  std::lock_guard lock(m_mutex);
  if (m_broken) return;
  BreakOnUnwind guard{m_broken};
  m_entries.insert_or_assign(std::move(name), std::move(entry));
}

std::shared_ptr<const CachedNote> NoteCache::last_note(std::string_view name) {
  std::lock_guard lock(m_mutex);
  if (m_broken) return nullptr;
  auto found = m_entries.find(name);
  return found == m_entries.end() ? nullptr : found->second.note;
}

bool NoteCache::newly_unreadable(std::string_view name) {
  std::lock_guard lock(m_mutex);
  if (m_broken) return false;
  auto found = m_entries.find(name);
  // True for a name without an entry and for one whose last entry still held a note.
  return found == m_entries.end() || found->second.note != nullptr;
}

bool NoteCache::written_here(std::string_view name, const files::FileStamp& stamp) {
  std::lock_guard lock(m_mutex);
  if (m_broken) return false;
  auto found = m_entries.find(name);
  return found != m_entries.end() && found->second.written_here && found->second.stamp == stamp;
}

void remember_written_note(NoteCache& cache, const std::string& file_name,
                           const files::FileStamp& written, const std::string& text) {
  NoteCacheEntry entry;
  entry.stamp = written;
  entry.written_here = true;
  // Text that does not parse is stored as a null note, so a later lookup with the same status is a
  // hit too.
  entry.note = parse_cached_note(file_name, text).value_or(nullptr);
  cache.insert(file_name, std::move(entry));
}

}  // namespace kiv::core
