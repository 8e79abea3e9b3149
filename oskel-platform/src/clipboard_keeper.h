#pragma once
// The rules the clipboard worker and private stores share: writes with
// their outcomes, the pill fingerprint that recognises our own copy, the
// pending sensitive write and its timed clear, and how a read is finished.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "crypto/siphash.h"
#include "oskel-platform/clipboard_records.h"

namespace oskel::detail {

using Clock = std::chrono::steady_clock;

struct FingerprintPill {
  uint64_t start = 0, end = 0;
  std::string data;
  bool operator==(const FingerprintPill&) const = default;
};

struct PillFingerprint {
  std::vector<FingerprintPill> pills;
  uint64_t text_hash = 0;
  uint64_t generation = 0;  // stores only
};

struct PendingSensitiveWrite {
  std::optional<Clock::time_point> deadline;  // none when now + clear_after overflowed
  std::shared_ptr<ClipboardWriteJob> job;
  std::optional<ClipboardWaker> waker;
  uint64_t text_hash = 0;
  uint64_t generation = 0;  // stores only
};

// Where contents live: the system clipboard or a private store.
class ClipboardPlace {
 public:
  virtual ~ClipboardPlace() = default;
  virtual kiv::Result<void> put(const ClipboardContents& contents) = 0;
  // Failures are ignored: a clear that fails still counts.
  virtual void clear() = 0;
  // Whether the place still holds the pending write's text.
  virtual bool still_own(const PendingSensitiveWrite& pending,
                         const kiv::crypto::SipHashKey& key) = 0;
  // The raw contents a read of `flavour` finds; none when it found nothing.
  virtual std::optional<ClipboardContents> get(ReadFlavour flavour) = 0;
  virtual uint64_t generation() const { return 0; }
};

class ClipboardKeeper {
 public:
  ClipboardKeeper();

  uint64_t hash(std::string_view text) const;
  const kiv::crypto::SipHashKey& key() const { return m_key; }

  void write(ClipboardPlace& place, ClipboardWrite request);
  void clear_if_own(ClipboardPlace& place, const std::shared_ptr<ClipboardWriteJob>& job);
  // The reply a read gets (HTML cleaned, own copy decided); none for a
  // focused read that found nothing.
  std::optional<ClipboardReply> read(ClipboardPlace& place, const ReadTarget& target);
  // Ends the pending write with `outcome`, telling its writer.
  void complete(WriteOutcome outcome);

  std::optional<PendingSensitiveWrite> pending;
  std::optional<PillFingerprint> fingerprint;

 private:
  kiv::crypto::SipHashKey m_key;
};

}  // namespace oskel::detail
