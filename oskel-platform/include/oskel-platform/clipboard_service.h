#pragma once
// The one clipboard service of the process: a worker thread,
// "oskel-clipboard", does every system clipboard operation, one request
// after the other; windows send requests and get read replies back through
// their own channels, then a wake-up. The UI thread never waits on it; only
// shutdown waits, at most 250 ms.
//
// Besides copy and paste it cleans every HTML it reads, recognises our own
// copy by the pills it wrote (`own_copy`), and clears a sensitive copy after
// its `clear_after` when the clipboard still holds it.

#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <variant>

#include "oskel-platform/clipboard_handle.h"
#include "oskel-platform/clipboard_records.h"

namespace oskel {

class ClipboardService {
 public:
  // Starts the worker; it opens the clipboard with `opener` on first need.
  // A worker that cannot be started stops the process ("clipboard worker").
  explicit ClipboardService(ClipboardOpener opener)
      : ClipboardService(std::move(opener), kiv::make_channel<ClipboardRequest>()) {}
  ClipboardService(const ClipboardService&) = delete;
  ClipboardService& operator=(const ClipboardService&) = delete;
  ~ClipboardService() { shutdown(); }

  // Never blocks; dropped once the worker has ended.
  void send(ClipboardRequest request) const { m_requests.send(std::move(request)); }
  // Asks the worker to end (it clears a sensitive copy it still owns and
  // releases the clipboard) and waits at most 250 ms for it; a worker still
  // busy then is left to finish alone. A second call does nothing.
  void shutdown();

 private:
  ClipboardService(
      ClipboardOpener opener,
      std::pair<kiv::Sender<ClipboardRequest>, kiv::Receiver<ClipboardRequest>> channel);

  kiv::Sender<ClipboardRequest> m_requests;
  std::mutex m_mutex;
  std::optional<std::thread> m_thread;                  // absent once shut down
  std::optional<kiv::Receiver<std::monostate>> m_done;  // the worker's last word
};

// The process-wide service over the system clipboard, made on first use
// (again after a shutdown, for a later event loop of the same process).
ClipboardService& clipboard_service();
// Whether the current service was made (and not shut down since).
bool clipboard_service_running();
void clipboard_send(ClipboardRequest request);
// A read for `target` answered to `client`.
void send_clipboard_request(const ClipboardClient& client, ReadTarget target);
// Called by the event loop when it ends: the service lets the clipboard go
// (see `shutdown`); nothing when no service was made.
void clipboard_service_shutdown();

}  // namespace oskel
