#pragma once
// A window's end of the clipboard service. After the window's frames and
// posted work, `flush` sends what its handlers asked (clear, write, a paste
// into the focused field, reads for callbacks) in the order they asked;
// `deliver` turns the answers that came back into the runtime's paste and
// clipboard-reply records for its next frame. UI thread only; the answers
// arrive from the service's worker, which then calls the wake callback.

#include <atomic>
#include <functional>
#include <memory>
#include <utility>

#include "base/channel.h"
#include "oskel-platform/clipboard_records.h"

namespace oskel {

struct WindowRuntimeCore;

// Where a window's platform services answer: the channel's two ends (a copy
// of the sender goes with each request), the callable that wakes the window
// after an answer, and a shared flag that travels with the requests.
struct PlatformReplies {
  kiv::Sender<ClipboardReply> sender;
  kiv::Receiver<ClipboardReply> receiver;
  WakeCallback waker;
  std::shared_ptr<std::atomic<bool>> flag;
};

// A fresh channel, a waker that does nothing and a clear flag.
PlatformReplies new_platform_replies();

class WindowClipboard {
 public:
  using Send = std::function<void(ClipboardRequest)>;
  // `send` defaults to the process-wide service.
  explicit WindowClipboard(PlatformReplies replies, Send send = {});
  WindowClipboard(WakeCallback wake, Send send = {});

  void flush(WindowRuntimeCore& runtime);
  // True when an answer was queued as input.
  bool deliver(WindowRuntimeCore& runtime);

 private:
  Send m_send;
  ClipboardClient m_client;
  kiv::Receiver<ClipboardReply> m_replies;
};

}  // namespace oskel
