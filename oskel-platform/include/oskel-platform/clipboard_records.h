#pragma once
// What windows and the clipboard service exchange: contents, read targets
// and replies, write jobs with their outcomes, and the requests themselves.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/channel.h"
#include "base/secret_string.h"

namespace oskel {

// PNG files larger than this are not taken from or put on the clipboard.
inline constexpr std::size_t MAX_IMAGE_BYTES = 33'554'432;

// An image on the clipboard, always held as PNG.
struct ClipboardImage {
  std::shared_ptr<const std::vector<std::uint8_t>> png;
  std::uint32_t width = 0, height = 0;
};

// The image when `png` is a PNG file of at most MAX_IMAGE_BYTES whose
// header names a size of at most 64 Mi pixels, neither side 0.
std::optional<ClipboardImage> clipboard_image_from_png(std::vector<std::uint8_t> png);

// One clipboard's worth of data. The text may be a password copied from a
// secure field, so it lives in a buffer that is wiped when it is let go.
struct ClipboardContents {
  kiv::SecretString text;
  std::vector<std::string> files;
  std::optional<std::string> html;
  std::optional<std::string> rtf;  // private stores and injected contents only
  std::optional<ClipboardImage> image;
  bool own_copy = false;  // set by a read: our own copy, pills may be kept
  // Set on a write only: makes it sensitive, cleared after this long.
  std::optional<std::chrono::nanoseconds> clear_after;
};

enum class ReadFlavour : std::uint8_t { TextOnly = 0, Rich = 1, Everything = 2 };

// Whom a read is for; the service hands it back unchanged.
struct FocusedTarget {
  std::string key;
  ReadFlavour flavour = ReadFlavour::TextOnly;
};
struct CallbackTarget {
  std::uint64_t id = 0;
};
using ReadTarget = std::variant<FocusedTarget, CallbackTarget>;

struct ClipboardReply {
  ReadTarget target;
  ClipboardContents contents;
};

// How a sensitive write ended, as its job records it.
struct WriteOutcome {
  enum class Kind : std::uint8_t { Copied, Cleared, Replaced, Failed };
  Kind kind = Kind::Copied;
  std::string message;  // for Failed
  bool operator==(const WriteOutcome&) const = default;
};

// Shared between a writer and the service.
class ClipboardWriteJob {
 public:
  std::optional<WriteOutcome> outcome() const {
    std::lock_guard lock(m_mutex);
    return m_outcome;
  }
  void store(WriteOutcome outcome) {
    std::lock_guard lock(m_mutex);
    m_outcome = std::move(outcome);
  }
  void cancel() { m_cancelled.store(true); }
  bool cancelled() const { return m_cancelled.load(); }

 private:
  mutable std::mutex m_mutex;
  std::optional<WriteOutcome> m_outcome;
  std::atomic<bool> m_cancelled = false;
};

// Brings a window's event loop back to it; called from the worker thread.
using WakeCallback = std::function<void()>;

// A writer's ready flag (set before the call) and wake callback.
struct ClipboardWaker {
  std::shared_ptr<std::atomic<bool>> ready;
  WakeCallback wake;
  void operator()() const {
    if (ready) ready->store(true);
    if (wake) wake();
  }
};

struct ClipboardWrite {
  ClipboardContents contents;
  std::shared_ptr<ClipboardWriteJob> job;
  std::optional<ClipboardWaker> waker;
};
struct ClipboardClear {
  std::shared_ptr<ClipboardWriteJob> job;
};
// A read's answer goes to `reply`, with `ready`, when given, raised and
// `wake` called, so the reader knows an answer came even when something
// else has already taken it off the channel.
struct ClipboardRead {
  kiv::Sender<ClipboardReply> reply;
  ReadTarget target;
  WakeCallback wake;
  std::shared_ptr<std::atomic<bool>> ready = nullptr;
};
struct ClipboardShutdown {};
// The X PRIMARY selection: the text selected last, offered while nothing
// newer is selected anywhere, and read for a middle-button paste. Replies go
// back like clipboard reads, as plain text.
struct PrimaryWrite {
  std::string text;
};
struct PrimaryRead {
  kiv::Sender<ClipboardReply> reply;
  ReadTarget target;
  WakeCallback wake;
  std::shared_ptr<std::atomic<bool>> ready = nullptr;
};
// Sends a read's answer and tells the reader. The flag goes up first, so a
// reader that sees the answer sees the flag raised too.
template <class Read>
void answer_read(Read& read, ClipboardReply answer) {
  if (read.ready) read.ready->store(true);
  if (read.reply.send(std::move(answer)) && read.wake) read.wake();
}

using ClipboardRequest = std::variant<ClipboardWrite, ClipboardClear, ClipboardRead,
                                      ClipboardShutdown, PrimaryWrite, PrimaryRead>;

// What each window holds to talk to the service.
struct ClipboardClient {
  kiv::Sender<ClipboardReply> reply;
  WakeCallback wake;
  std::shared_ptr<std::atomic<bool>> ready;
};

}  // namespace oskel
