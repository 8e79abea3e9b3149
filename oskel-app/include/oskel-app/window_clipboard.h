#pragma once
// A window's end of the clipboard service. After the window's frames and
// posted work, `flush` sends what its handlers asked (clear, write, a paste
// into the focused field, reads for callbacks) in the order they asked;
// `deliver` turns the answers that came back into the runtime's paste and
// clipboard-reply records for its next frame. UI thread only; the answers
// arrive from the service's worker, which then calls the wake callback.

#include <functional>
#include <utility>

#include "base/channel.h"
#include "oskel-platform/clipboard_records.h"

namespace oskel {

struct WindowRuntimeCore;

class WindowClipboard {
 public:
  using Send = std::function<void(ClipboardRequest)>;
  // `send` defaults to the process-wide service.
  explicit WindowClipboard(WakeCallback wake, Send send = {});

  void flush(WindowRuntimeCore& runtime);
  // True when an answer was queued as input.
  bool deliver(WindowRuntimeCore& runtime);

 private:
  WindowClipboard(WakeCallback wake, Send send,
                  std::pair<kiv::Sender<ClipboardReply>, kiv::Receiver<ClipboardReply>> channel);

  Send m_send;
  ClipboardClient m_client;
  kiv::Receiver<ClipboardReply> m_replies;
};

}  // namespace oskel
