#pragma once
// A window's private in-memory clipboard (headless tooling runs use one):
// every clipboard request of that window is served from it, with the same
// rules as the system clipboard, and the system clipboard is never touched.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "oskel-platform/clipboard_records.h"

namespace oskel {

namespace detail {
class ClipboardKeeper;
}

class ClipboardStore {
 public:
  ClipboardStore();
  ~ClipboardStore();
  ClipboardStore(const ClipboardStore&) = delete;
  ClipboardStore& operator=(const ClipboardStore&) = delete;

  // While set, every write fails with this text and changes nothing.
  void set_write_error(std::optional<std::string> message);
  std::optional<ClipboardContents> contents() const;
  uint64_t generation() const;

 private:
  friend std::optional<ClipboardReply> clipboard_store_locked(ClipboardStore&, const ReadTarget&);
  friend void clipboard_apply_request(ClipboardStore&, ClipboardRequest);
  class Place;

  mutable std::mutex m_mutex;
  std::optional<ClipboardContents> m_contents;
  uint64_t m_generation = 0;  // raised by each stored write and each clear
  std::optional<std::string> m_write_error;
  std::unique_ptr<detail::ClipboardKeeper> m_keeper;
};

// A read from the store under its lock; the caller handles the reply as one
// from the worker.
std::optional<ClipboardReply> clipboard_store_locked(ClipboardStore& store,
                                                     const ReadTarget& target);
// One request applied under the store's lock; a read is answered on its own
// sender, then its wake callback runs.
void clipboard_apply_request(ClipboardStore& store, ClipboardRequest request);

}  // namespace oskel
