#pragma once
// A window's end of the clipboard service. After the window's frames and
// posted work, `flush_platform_requests` sends what its handlers asked: a
// clear, then the copy, then a paste into the focused field, then reads for
// callbacks, so a paste asked after a copy in the same frame gets the copy; `deliver` turns the
// answers that came back into the runtime's paste and clipboard-reply records for its next frame. A
// window with an in-process store (a run without a desktop) is answered from that store in the same
// flush instead. UI thread only; the service's answers arrive from its worker, which then calls the
// wake callback.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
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

// What a paste asks the clipboard for: the key of the field it goes into
// (none: the window's focus target without a key) and the parts that field
// can take.
struct PasteQuery {
  std::optional<std::string> target;
  ReadFlavour flavour = ReadFlavour::TextOnly;
};

PasteQuery paste_query_for_target(const WindowRuntimeCore& runtime,
                                  std::optional<std::string> target);

class WindowClipboard {
 public:
  using Send = std::function<void(ClipboardRequest)>;
  // `send` defaults to the process-wide service.
  explicit WindowClipboard(PlatformReplies replies, Send send = {});
  WindowClipboard(WakeCallback wake, Send send = {});

  // True when an answer was queued as input.
  bool deliver(WindowRuntimeCore& runtime);
  // Whether the service answered since the last take; clears the flag.
  bool take_reply_flag();

  void send(ClipboardRequest request) const { m_send(std::move(request)); }
  // Whether the service is there to hear a clear: it clears only a copy of
  // ours, so a clear before any other use would start it for nothing. An
  // injected `send` always is.
  bool service_running() const { return m_service_running(); }
  // Where the service answers this window.
  const ClipboardClient& client() const { return m_client; }

 private:
  Send m_send;
  std::function<bool()> m_service_running;
  ClipboardClient m_client;
  kiv::Receiver<ClipboardReply> m_replies;
};

// Pastes into the window's focus target (`focus`: its focused path; none:
// focus on no field): the query goes to the service, or is answered at once
// from the window's own store. The host asks so for the paste chord it takes
// itself, the flush for a paste the runtime's key handling recorded.
void request_paste_for_focus(const WindowClipboard& platform, WindowRuntimeCore& runtime,
                             std::optional<std::string> focus);

// Hands the runtime's clipboard requests to the service, or answers them
// from the runtime's in-process store when it has one.
void flush_platform_requests(const WindowClipboard& platform, WindowRuntimeCore& runtime);

// Answers the runtime's clipboard requests from its in-process store: writes
// and clears change the store, and every read it can answer is queued as
// input for the next frame at once.
void window_apply_clipboard_request(WindowRuntimeCore& runtime);

}  // namespace oskel
