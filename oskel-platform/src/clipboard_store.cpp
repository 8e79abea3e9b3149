/*
 * Keeps clipboard contents in memory under the same keeper rules as the system clipboard, but
 * without a worker thread: requests run on the caller's thread under the store's mutex. A
 * generation counter, raised by each successful put and each clear, shows whether a fingerprint or
 * pending write still describes the contents. Stale state is expired at the start of each request,
 * so a timed clear takes effect at the next request and not at its deadline.
 */
#include "oskel-platform/clipboard_store.h"

#include "clipboard_keeper.h"

namespace oskel {

using detail::Clock;

// Touches the store's members directly, so the caller must hold the mutex. It must not go through
// contents() or generation(), which lock that mutex themselves.
class ClipboardStore::Place final : public detail::ClipboardPlace {
 public:
  explicit Place(ClipboardStore& store) : m_store(store) {}

  kiv::Result<void> put(const ClipboardContents& contents) override {
    // Checked before anything changes, so a refused write leaves the old contents and generation
    // in place.
    if (m_store.m_write_error) return kiv::fail(kiv::ErrorKind::io, *m_store.m_write_error);
    m_store.m_contents = contents;
    // The timer is dropped from the stored copy, so later reads do not hand it on.
    m_store.m_contents->clear_after.reset();
    ++m_store.m_generation;
    return {};
  }

  void clear() override {
    m_store.m_contents.reset();
    ++m_store.m_generation;
  }

  bool still_own(const detail::PendingSensitiveWrite& pending,
                 const kiv::crypto::SipHashKey& key) override {
    const auto& contents = m_store.m_contents;
    // The generation decides before the text does: a pending write from generation 5 is no longer
    // owned at 6, even if the same text was put again.
    if (pending.generation != m_store.m_generation || !contents) return false;
    // Contents made only of other forms also have an empty text, which could match the hash of a
    // pending empty text, so they are ruled out first.
    if (contents->text.empty() &&
        (!contents->files.empty() || contents->html || contents->rtf || contents->image))
      return false;
    return kiv::crypto::siphash13(key, contents->text.reveal()) == pending.text_hash;
  }

  std::optional<ClipboardContents> get(ReadFlavour flavour) override {
    if (!m_store.m_contents) return std::nullopt;
    const ClipboardContents& stored = *m_store.m_contents;
    ClipboardContents copy;
    switch (flavour) {
      case ReadFlavour::TextOnly:
        copy.text = stored.text;
        return copy;
      case ReadFlavour::Rich:
        // Only an image or files without any text form count as nothing found. Contents that are
        // empty throughout still give an empty copy.
        if (stored.text.empty() && !stored.html && !stored.rtf &&
            (stored.image || !stored.files.empty()))
          return std::nullopt;
        copy.text = stored.text;
        copy.html = stored.html;
        copy.rtf = stored.rtf;
        return copy;
      case ReadFlavour::Everything:
        copy = stored;
        // Whether a read is our own copy is decided by the keeper per read, so a stored flag must
        // not leak through.
        copy.own_copy = false;
        return copy;
    }
    return std::nullopt;
  }

  uint64_t generation() const override { return m_store.m_generation; }

 private:
  ClipboardStore& m_store;
};

namespace {

// Before every operation: a fingerprint or a pending write from an older
// generation is stale; a due deadline clears.
void expire(detail::ClipboardKeeper& keeper, detail::ClipboardPlace& place) {
  if (keeper.fingerprint && keeper.fingerprint->generation != place.generation())
    keeper.fingerprint.reset();
  if (!keeper.pending) return;
  const auto& deadline = keeper.pending->deadline;
  // The deadline goes first: a write that is both overdue and from an old generation takes the
  // clearing path and is not reported as replaced here.
  if (deadline && Clock::now() >= *deadline)
    keeper.clear_if_own(place, nullptr);
  else if (keeper.pending->generation != place.generation())
    keeper.complete({WriteOutcome::Kind::Replaced, {}});
}

}  // namespace

ClipboardStore::ClipboardStore() : m_keeper(std::make_unique<detail::ClipboardKeeper>()) {}
ClipboardStore::~ClipboardStore() = default;

void ClipboardStore::set_write_error(std::optional<std::string> message) {
  std::lock_guard lock(m_mutex);
  m_write_error = std::move(message);
}

std::optional<ClipboardContents> ClipboardStore::contents() const {
  std::lock_guard lock(m_mutex);
  return m_contents;
}

uint64_t ClipboardStore::generation() const {
  std::lock_guard lock(m_mutex);
  return m_generation;
}

std::optional<ClipboardReply> clipboard_store_locked(ClipboardStore& store,
                                                     const ReadTarget& target) {
  std::lock_guard lock(store.m_mutex);
  ClipboardStore::Place place(store);
  expire(*store.m_keeper, place);
  return store.m_keeper->read(place, target);
}

// Handles writes, clears and reads; other request kinds do nothing beyond the expiry.
void clipboard_apply_request(ClipboardStore& store, ClipboardRequest request) {
  std::lock_guard lock(store.m_mutex);
  ClipboardStore::Place place(store);
  detail::ClipboardKeeper& keeper = *store.m_keeper;
  expire(keeper, place);
  if (auto* write = std::get_if<ClipboardWrite>(&request)) {
    keeper.write(place, std::move(*write));
  } else if (auto* clear = std::get_if<ClipboardClear>(&request)) {
    keeper.clear_if_own(place, clear->job);
  } else if (auto* read = std::get_if<ClipboardRead>(&request)) {
    auto reply = keeper.read(place, read->target);
    if (reply) answer_read(*read, std::move(*reply));
  }
}

}  // namespace oskel
